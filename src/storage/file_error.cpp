/*
 * Turns failed file operations into Japanese reports for the user. An errno value is looked up in
 * a table for its reason, which is joined with the attempted operation and the path into a
 * three-line text. That text travels inside a thrown Error until failureOf hands it back as a
 * value.
 */
#include "storage/file_error.h"

#include <cerrno>

namespace tk {

// The base class gets the text as UTF-8, so what() carries the same report as message().
Error::Error(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

namespace {

// The system's reasons a learner may meet, in Japanese; the launcher and the program both
// say them so.
struct Reason {
    int errorNumber;
    const char* text;
};
// Searched from the top for an equal number; 0 serves failures that come with no errno.
constexpr Reason kReasons[] = {
    {0, "ファイルの内容が正しくありません。"},
    {ENOENT, "ファイルまたはフォルダーが見つかりません。"},
    {ENOTDIR, "パスの途中に、フォルダーではなくファイルがあります。"},
    {EACCES, "アクセスが拒否されました（このユーザーには権限がありません）。"},
    {EPERM, "この操作は許可されていません（このユーザーには権限がありません）。"},
    {EROFS, "読み取り専用の場所なので書き込めません。"},
    {ENOSPC, "ディスクの空き容量が不足しています。"},
    {EDQUOT, "ディスクの使用量の上限（クォータ）に達しました。"},
    {EFBIG, "ファイルが大きすぎて書き込めません。"},
    {EISDIR, "ファイルではなくフォルダーです。"},
    {EIO, "入出力エラーが発生しました（ディスクや装置の故障が考えられます）。"},
    {ELOOP, "リンクがたどれません（リンクが循環しています）。"},
    {ENAMETOOLONG, "ファイル名またはパスが長すぎます。"},
    {EEXIST, "同じ名前のファイルまたはフォルダーがすでにあります。"},
    {ENOTEMPTY, "フォルダーが空ではありません。"},
    {EBUSY, "ファイルまたはフォルダーがほかで使われています。"},
    {ETXTBSY, "ファイルがほかで使われています。"},
    {EXDEV, "別のドライブへは移せません。"},
    {EMFILE, "開いているファイルが多すぎます。"},
    {ENFILE, "システム全体で開いているファイルが多すぎます。"},
    {ENOMEM, "メモリが不足しています。"},
    {ENXIO, "装置が見つかりません。"},
    {ENODEV, "装置が見つかりません。"},
    {EINVAL, "この場所ではできない操作です。"},
    {EOPNOTSUPP, "このファイルシステムではできない操作です。"},
    {ENOEXEC, "実行できる形式のファイルではありません。"},
    {ESTALE, "ネットワーク上のファイルが見つからなくなりました。"},
    {ETIMEDOUT, "応答がないため時間切れになりました。"},
    {EAGAIN, "一時的に使えません。しばらくしてからもう一度お試しください。"},
    {EINTR, "操作が中断されました。"},
};

} // namespace

QString systemReason(int errorNumber) {
    for (const Reason& reason : kReasons)
        if (reason.errorNumber == errorNumber) return QString::fromUtf8(reason.text);
    // A number outside the table stays in the text, so the cause can still be looked up.
    return QStringLiteral("システムのエラーが起きました（エラー番号 %1）。").arg(errorNumber);
}

void throwFileError(const QString& operation, const QString& path, int errorNumber) {
    throwFileProblem(operation, path, systemReason(errorNumber));
}

void throwFileProblem(const QString& operation, const QString& path, const QString& reason) {
    throw Error(fileProblemText(operation, path, reason));
}

QString fileProblemText(const QString& operation, const QString& path, const QString& reason) {
    // `operation` must read on into "できませんでした": "ファイルを作成" or "ファイルを開くことが". The three-argument
    // arg() substitutes in one pass, so a path containing "%3" stays intact.
    return QStringLiteral("%1できませんでした。\n%2\n%3").arg(operation, path, reason);
}

// Error derives from std::exception, so its handler must come first, or its report would gain the
// internal-error prefix. Something thrown that is not a std::exception passes through.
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
