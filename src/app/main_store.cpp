// Main window: the save file and the results store.
//
// Both files are replaced whole (a temporary file beside them, flushed, then renamed over
// them), so that a failed save, a crash or a power cut leaves the previous file in place
// and costs at most the change being saved.
#include "app/main_window.h"
#include "app/record.h"
#include "storage/files.h"
#include "toolkit/componentstream.h"
#include "toolkit/errors.h"

#include <QTime>

namespace lumina {

namespace {

const char* const kSavePath = "\\savedata\\save.dat";
const char* const kFontPath = "\\savedata\\fs.dat";

static_assert(tk::files::limits::kSaveFile == qsizetype(kRecordSize),
              "a save file is read up to its one record");

std::string_view bytesOf(const QByteArray& data) {
    return std::string_view(data.constData(), std::size_t(data.size()));
}

// The stored properties of a label, those at their defaults left out as the toolkit left
// them out.
tk::LabelProperties storedProperties(const tk::Label& label) {
    tk::LabelProperties stored;
    stored.left = label.x();
    stored.top = label.y();
    stored.width = label.width();
    stored.height = label.height();
    if (label.alignment() != tk::Alignment::Left) stored.alignment = label.alignment();
    if (!label.autoSize()) stored.autoSize = false;
    if (!label.caption().empty()) stored.caption = label.caption();
    const tk::Font& font = label.textFont();
    stored.fontCharset = font.charset;
    stored.fontColor = font.color;
    stored.fontHeight = font.height;
    stored.fontName = font.name;
    stored.fontStyle = font.style;
    if (font.pitch != tk::Pitch::Default) stored.fontPitch = font.pitch;
    stored.parentFont = false;
    stored.transparent = label.transparent();
    if (label.isHidden()) stored.visible = false;
    return stored;
}

// The record a save would write from the live state, which stays as it is.
SaveData recordOf(const State& state) {
    State copy = state;
    copyIntoRecord(copy);
    return copy.saveData;
}

// Applies the properties a stream holds to the live label; the others stay as they are.
void applyProperties(tk::Label& label, const tk::LabelProperties& stored) {
    label.move(stored.left.value_or(label.x()), stored.top.value_or(label.y()));
    label.resize(stored.width.value_or(label.width()), stored.height.value_or(label.height()));
    if (stored.alignment) label.setAlignment(*stored.alignment);
    if (stored.autoSize) label.setAutoSize(*stored.autoSize);
    if (stored.caption) label.setCaption(*stored.caption);
    label.changeFont([&stored](tk::Font& font) {
        font.charset = stored.fontCharset.value_or(font.charset);
        font.color = stored.fontColor.value_or(font.color);
        font.height = stored.fontHeight.value_or(font.height);
        font.name = stored.fontName.value_or(font.name);
        font.style = stored.fontStyle.value_or(font.style);
        font.pitch = stored.fontPitch.value_or(font.pitch);
    });
    // A label that takes its parent's font shows the window's font.
    if (stored.parentFont.value_or(false)) {
        if (const auto* parent = dynamic_cast<const tk::FontHolder*>(label.parentWidget()))
            label.setTextFont(parent->textFont());
    }
    if (stored.transparent) label.setTransparent(*stored.transparent);
    if (stored.visible) label.setVisible(*stored.visible);
}

} // namespace

void MainWindow::SaveState() {
    if (saveFileKept_) {
        changesSinceSave_.clear();
        return;
    }
    copyIntoRecord(st);
    const SaveData mine = st.saveData;
    const tk::files::Place savePath = app.path(kSavePath);
    // A data folder without savedata/ gets one at its first save.
    tk::files::ensureFolder(savePath.parent());
    // The file is read again just before it is replaced, so that what another copy saved in
    // between is lost only when it lands in the moment of the rename.
    const qsizetype noticesBefore = storeNotices_.size();
    bool merged = false;
    if (const std::optional<SaveData> other = savedElsewhere(savePath))
        merged = takeInMerged(mergeRecord(*other, viewAtSave_, mine, changesSinceSave_));
    // Told once the files are written, or have failed to be: a box runs events of its own,
    // which must not meet a save half made.
    const auto tell = [&] {
        for (const QString& notice : storeNotices_.mid(noticesBefore))
            app.services.errors->report(notice);
        if (merged)
            app.services.errors->inform(
                QStringLiteral("別のコンピューターで保存された記録と合わせました。"));
    };
    try {
        writeState(savePath, mine);
    } catch (...) {
        tell();
        throw;
    }
    tell();
}

void MainWindow::writeState(const tk::files::Place& savePath, const SaveData& mine) {
    if (saveFileKept_) return;
    const QByteArray record = QByteArray::fromStdString(encodeRecord(st.saveData));
    tk::files::replaceAtomically(savePath, record);
    savedBytes_ = record;
    viewAtSave_ = mine;
    changesSinceSave_.clear();
    if (fontFileKept_) return;
    const std::string stream =
        tk::writeLabelStream("TLabel", "Lbl_eibun", storedProperties(*Lbl_eibun));
    tk::files::replaceAtomically(app.path(kFontPath), QByteArray::fromStdString(stream));
}

void MainWindow::keepChange(RecordChange change) {
    changesSinceSave_.push_back(std::move(change));
}

void MainWindow::forgetSaveFile() {
    savedBytes_.clear();
    viewAtSave_ = recordOf(st);
    changesSinceSave_.clear();
}

std::optional<SaveData> MainWindow::savedElsewhere(const tk::files::Place& savePath) {
    // The contents decide, not the file's time: another computer's clock, or a rename within
    // the same tick, says nothing of what changed.
    const tk::files::ReadResult now =
        tk::files::readFile(savePath, tk::files::limits::kSaveFile, tk::files::Extent::Prefix);
    const bool gone = now.failure == tk::files::ReadFailure::Open && now.errorNumber == ENOENT;
    if (gone || (now.ok() && now.bytes == savedBytes_)) return std::nullopt;
    if (now.ok() && now.bytes.size() == qsizetype(kRecordSize))
        return decodeRecord(bytesOf(now.bytes));
    // What cannot be taken in is kept beside the new save, and the learner told where.
    if (now.ok() && !now.bytes.isEmpty()) setAsideDamaged(savePath, Damaged::SaveFile);
    return std::nullopt;
}

bool MainWindow::takeInMerged(const SaveData& merged) {
    const bool othersProgress = merged != st.saveData;
    st.saveData = merged;
    const std::array<std::int32_t, kChecklistSlots> checklist = merged.checklist;
    std::copy(checklist.begin(), checklist.end(), st.sentence.checklist.begin());
    if (st.step == kCheckStep) {
        BuildOrder(st.step, st.chapter);
        RefreshMode();
    }
    if (!othersProgress || toldOfMerge_) return false;
    toldOfMerge_ = true;
    return true;
}

void MainWindow::LoadState() {
    const tk::files::Place savePath = app.path(kSavePath);
    const tk::files::ReadResult save =
        tk::files::readFile(savePath, tk::files::limits::kSaveFile, tk::files::Extent::Prefix);
    if (!save.ok()) {
        // Nothing of it is known, so nothing may be written over it.
        saveFileKept_ = true;
        const QString report =
            tk::files::readFailureReport(savePath, save, tk::files::limits::kSaveFile);
        storeNotices_ << QStringLiteral(
                             "セーブファイルを読み込めませんでした。元のファイルを残すため、"
                             "今回の学習の記録は保存しません。\n"
                             "新しく始めるには、設定の「初期状態に戻す」を実行してください。\n\n%1")
                             .arg(report);
        return;
    }
    // An empty file holds nothing to load or to keep: as if there were none.
    if (save.bytes.isEmpty()) return;
    // A field a short file does not hold whole keeps the value the start-up gave it.
    copyIntoRecord(st);
    const bool whole = readRecordPrefix(st.saveData, bytesOf(save.bytes));
    copyOutOfRecord(st);
    savedBytes_ = save.bytes;
    viewAtSave_ = recordOf(st);
    if (!whole) setAsideDamaged(savePath, Damaged::SaveFile);
    loadFontFile(app.path(kFontPath));
    if (const int blocker = tk::files::writeBlocker(savePath)) {
        saveFileKept_ = true;
        storeNotices_ << QStringLiteral("セーブファイルに書き込むことができないため、"
                                        "今回の学習の記録は保存されません。"
                                        "これまでの記録はファイルに残っています。\n"
                                        "ファイルの持ち主か管理者に、書き込めるようにしてもらって"
                                        "から、ルミナを起動し直してください。\n\n%1\n%2")
                             .arg(savePath.shown, tk::systemReason(blocker));
    }
}

void MainWindow::loadFontFile(const tk::files::Place& fontPath) {
    // Without a font file the sentence keeps the standard font.
    if (!tk::files::exists(fontPath)) return;
    const tk::files::ReadResult read =
        tk::files::readFile(fontPath, tk::files::limits::kFontFile, tk::files::Extent::Whole);
    if (read.ok() && read.bytes.isEmpty()) return;
    if (!read.ok() && read.failure != tk::files::ReadFailure::TooLarge) {
        fontFileKept_ = true;
        storeNotices_ << QStringLiteral(
                             "フォントの設定ファイルを読み込めませんでした。"
                             "元のファイルを残すため、英文のフォントは保存しません。\n\n%1")
                             .arg(tk::files::readFailureReport(fontPath, read,
                                                               tk::files::limits::kFontFile));
        return;
    }
    if (read.ok()) {
        try {
            applyProperties(*Lbl_eibun, tk::readLabelStream(bytesOf(read.bytes)));
            return;
        } catch (const tk::Error&) {
            // Refused as damaged: set aside below.
        }
    }
    setAsideDamaged(fontPath, Damaged::FontFile);
}

void MainWindow::setAsideDamaged(const tk::files::Place& path, Damaged kind) {
    const QDate today = app.services.clock->today();
    const QTime now = QTime::fromMSecsSinceStartOfDay(app.services.clock->millisecondsOfDay());
    const QString suffix = QStringLiteral(".damaged-") +
                           today.toString(QStringLiteral("yyyyMMdd")) +
                           now.toString(QStringLiteral("-HHmmss"));
    const bool save = kind == Damaged::SaveFile;
    const qsizetype limit = save ? tk::files::limits::kSaveFile : tk::files::limits::kFontFile;
    const QString what =
        save ? QStringLiteral("セーブファイル") : QStringLiteral("フォントの設定ファイル");
    QString copy;
    if (const std::optional<QString> failure =
            tk::failureOf([&] { copy = tk::files::setAside(path, suffix, limit); })) {
        // Without a copy the damaged file itself is all there is of it: it stays.
        (save ? saveFileKept_ : fontFileKept_) = true;
        storeNotices_ << QStringLiteral(
                             "%1が壊れています。\n%2\n"
                             "元のファイルを別の名前で残すことができなかったため、%3"
                             "元のファイルはそのまま残します。\n"
                             "下の原因を取り除いて（ディスクがいっぱいなら空きを作って）から、"
                             "ルミナを起動し直してください。\n\n%4")
                             .arg(what, path.shown,
                                  save ? QStringLiteral("今回の学習の記録は保存しません。")
                                       : QStringLiteral("英文のフォントは保存しません。"),
                                  *failure);
        return;
    }
    storeNotices_ << QStringLiteral("%1が壊れていたため、%2\n%3\n"
                                    "元のファイルは次の名前で残しました。\n%4")
                         .arg(what,
                              save ? QStringLiteral("読み込めたところまでを使います。")
                                   : QStringLiteral("英文は標準のフォントで表示します。"),
                              path.shown, copy);
}

void MainWindow::SaveTestResult() {
    const QDate today = app.services.clock->today();
    const SaveData before = st.saveData;
    const RecordChange store = [entry = resultEntry(st.step, st.chapter), score = st.score,
                                date = dateText(today.month(), today.day())](SaveData& record) {
        storeResult(record, entry, score, date);
    };
    store(st.saveData);
    const std::size_t kept = changesSinceSave_.size();
    keepChange(store);
    // A result that did not reach the file is taken back, so that answering the question
    // again after a failed save does not store the same test twice.
    try {
        SaveState();
    } catch (...) {
        st.saveData = before;
        if (changesSinceSave_.size() > kept)
            changesSinceSave_.erase(changesSinceSave_.begin() + std::ptrdiff_t(kept),
                                    changesSinceSave_.end());
        throw;
    }
}

void MainWindow::ClearResults(unsigned k) {
    const RecordChange clear = [k](SaveData& record) { clearResults(record, k); };
    clear(st.saveData);
    keepChange(clear);
}

} // namespace lumina
