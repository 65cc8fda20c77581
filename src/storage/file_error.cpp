#include "storage/file_error.h"

#include <cerrno>
#include <cstring>

namespace tk {

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

QString systemReason(int errorNumber) {
    switch (errorNumber) {
    case ENOENT:
        return QStringLiteral("指定されたファイルまたはフォルダが見つかりません。");
    case ENOTDIR:
        return QStringLiteral("指定されたパスが見つかりません。");
    case EACCES:
    case EPERM:
        return QStringLiteral("アクセスが拒否されました。");
    case EROFS:
        return QStringLiteral("書き込み禁止の場所です。");
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("ディスクの空き容量が不足しています。");
    case EISDIR:
        return QStringLiteral("フォルダをファイルとして開こうとしました。");
    case EIO:
        return QStringLiteral("入出力エラーが発生しました。");
    case 0:
        return QStringLiteral("ファイルの内容が正しくありません。");
    default:
        return QStringLiteral("システムエラー %1 (%2)")
            .arg(errorNumber)
            .arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
}

void throwFileError(const QString& operation, const QString& path, int errorNumber) {
    throwFileProblem(operation, path, systemReason(errorNumber));
}

void throwFileProblem(const QString& operation, const QString& path, const QString& reason) {
    throw Error(fileProblemText(operation, path, reason));
}

QString fileProblemText(const QString& operation, const QString& path, const QString& reason) {
    return QStringLiteral("%1できませんでした。\n%2\n%3").arg(operation, path, reason);
}

std::optional<QString> failureOf(const std::function<void()>& action) {
    try {
        action();
        return std::nullopt;
    } catch (const Error& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QStringLiteral("内部エラー: %1").arg(QString::fromUtf8(error.what()));
    }
}

} // namespace tk
