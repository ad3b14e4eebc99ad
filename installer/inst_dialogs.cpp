/*
 * Runs the installer's dialogs over one forward-only reading of install.inf. The folder dialog
 * takes the default folder line, then on OK the header, checks path and space, and creates the
 * folders; the copy dialog then takes the file list, one file per timer tick. They hand over
 * through shared state: SourceFolder, FileCount and InstallFolder must be set before copying
 * starts, and CurrentFolder is where the browser opens. Each dialog's OnInitDialog has to be
 * called before it is run modally.
 */
#include "installer/inst_dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "installer/file_copy.h"
#include "installer/install_state.h"
#include "installer/installer_resources.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/sjis.h"

namespace qv::installer {
namespace fs = std::filesystem;
using platform::Answer;
using platform::Buttons;
using platform::Icon;

namespace {

constexpr int kFirstStepMs = 500;
// Counted from the end of one copy, since the single-shot timer is started again only after the
// work of a tick.
constexpr int kNextStepMs = 50;
// Caps the bar only, not the percentage: with 70000 files the bar is full at file 65535 while the
// text says 93%.
constexpr int kProgressRangeMax = 65535;

void Warn(QWidget* owner, const char* text) {
    platform::MessageBox(owner, text, "警告", Buttons::Ok, Icon::Exclamation);
}

// Fills each "%d" of the template in turn; the values are ours, never the file's.
std::string FormatNumbers(std::string_view tmpl, std::initializer_list<uint64_t> values) {
    std::string out;
    auto v = values.begin();
    for (size_t i = 0; i < tmpl.size(); ++i) {
        // A %d with no value left is copied as it stands. With the value 42, "%d%%" becomes "42%".
        if (tmpl.substr(i, 2) == "%d" && v != values.end()) {
            out += std::to_string(*v++);
            ++i;
        } else if (tmpl.substr(i, 2) == "%%") {
            out += '%';
            ++i;
        } else {
            out += tmpl[i];
        }
    }
    return out;
}

// Never returns an empty path, which lets OnInitDialog look at the last character. HOME counts
// only when it is an absolute path.
fs::path HomeFolder() {
    if (const char* h = std::getenv("HOME"); h && *h && fs::path(h).is_absolute()) return h;
    return "/";
}

QString ToQ(const std::string& s) { return QString::fromStdString(s); }
QString ToQ(const fs::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

std::vector<fs::path> DriveRoots() {
    std::vector<fs::path> roots = {HomeFolder(), "/"};
    std::ifstream mounts("/proc/self/mounts");
    // The first two fields are the device and its mount point; getline drops the rest of the line.
    // If the list can't be opened, home and root remain.
    for (std::string dev, dir, rest; mounts >> dev >> dir && std::getline(mounts, rest);) {
        if (dir.starts_with("/media/") || dir.starts_with("/mnt/") ||
            dir.starts_with("/run/media/"))
            roots.push_back(dir);
    }
    // unique drops only neighbouring duplicates, so equal roots must be sorted together first;
    // home and root coincide when HomeFolder falls back to "/".
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    return roots;
}

// ---- install folder ----

CInstDirDlg::CInstDirDlg() {
    auto c = BuildDialog(*this, DirDialogTemplate());
    edit_ = static_cast<QLineEdit*>(c[kIdDirEdit]);
    edit_->setMaxLength(kInstallPathMax);
    connect(static_cast<QPushButton*>(c[kIdOk]), &QPushButton::clicked, this, [this] { OnOK(); });
    connect(static_cast<QPushButton*>(c[kIdCancel]), &QPushButton::clicked, this,
            [this] { QDialog::reject(); });
    connect(static_cast<QPushButton*>(c[kIdBrowse]), &QPushButton::clicked, this,
            [this] { OnBrowse(); });
}

bool CInstDirDlg::OnInitDialog() {
    auto line = InstallInfStream.ReadLine(kLongLineRoom);
    std::optional<std::string> dir;
    if (line && LineHasKey(*line, "defaultDir")) {
        std::string word = SecondWord(*line);
        if (platform::IsSafeRelativePath(word)) dir = platform::SjisToUtf8(word);
    }
    if (!dir) {
        platform::MessageBox(this, kFormatWrong, kInstallerTitle, Buttons::Ok, Icon::Stop);
        return false;
    }
    // Must follow the conversion to UTF-8: in Shift-JIS a backslash byte can be the second half of
    // a character. 表, for instance, is 0x95 0x5C.
    std::replace(dir->begin(), dir->end(), '\\', '/');
    DefaultDir = *dir;
    // The home folder is the drive a user can always write to.
    std::string path = HomeFolder().string();
    if (path.back() != '/') path += '/';
    edit_->setText(ToQ(path + DefaultDir));
    edit_->selectAll();
    edit_->setFocus();
    return true;
}

void CInstDirDlg::OnOK() {
    // Read once and kept, since OK can be pressed again after a warning; a second read would
    // swallow file list lines and apply the directory to SourceFolder twice.
    if (!header_) {
        header_ = ReadInstallHeader(InstallInfStream);
        if (!header_) {
            platform::MessageBox(this, "INSTALL.INF の書式が間違っています。", "書式エラー",
                                 Buttons::Ok, Icon::Stop);
            QDialog::reject();
            return;
        }
        FileCount = header_->fileCount;
        if (header_->directory) {
            std::string dir = *header_->directory;
            // If no such folder is found, the converted name is joined as written, and the absence
            // shows up only later as a failed copy.
            if (auto found = platform::ResolveUnder(SourceFolder, dir, false))
                SourceFolder = *found;
            else if (auto utf8 = platform::SjisToUtf8(dir))
                SourceFolder /= *utf8;
        }
    }

    std::string path = edit_->text().left(kInstallPathMax).toStdString();
    switch (CheckInstallPath(path)) {
        case PathProblem::NoDrive:
            return Warn(this, "ドライブ名が指定されていません。再度入力してください。");
        case PathProblem::DriveUnusable:
            return Warn(this, "そのドライブは使用できません。別のドライブをご指定下さい。");
        case PathProblem::NotFromRoot:
            return Warn(this, "ディレクトリ指定はルートディレクトリ( \\ )から指定してください。");
        case PathProblem::BadCharacter:
            return Warn(this, "不正な文字が含まれています。再度入力してください。");
        case PathProblem::None: break;
    }

    auto free = Hooks().freeSpace(fs::path(path));
    if (!free) return Warn(this, "そのドライブは使用できません。別のドライブをご指定下さい。");
    // Widened before the shift, as 4096 MiB and up would not fit in 32 bits.
    uint64_t needed = uint64_t(header_->installSizeMiB) << 20;
    if (needed > *free) {
        // Free space is rounded down and then raised by one so that "or less" holds: 37.5 MiB free
        // is shown as 38.
        platform::MessageBox(
            this,
            FormatNumbers("あなたのディスクの空き容量は%dMByte以下です。インストールするには%"
                          "dMByte以上の空き容量が必要です。インストール作業を終了します。",
                          {(*free >> 20) + 1, uint64_t(header_->installSizeMiB)}),
            "インストールエラー", Buttons::Ok, Icon::Stop);
        QDialog::reject();
        return;
    }

    if (!Hooks().videoCodec())
        Warn(this,
             "Video for Windowsのビデオ圧縮がインストールされていません。現在の設定では、オープ"
             "ニングアニメーションが再生できません。コントロールパネルの「アプリケーションの追加"
             "と削除」から Windowsファイルを選び、マルチメディアのビデオ圧縮を追加してください。");

    // Comes after the space check, so an installation refused for lack of room leaves no new
    // folders behind.
    if (!MakeFolderLevels(path)) {
        platform::MessageBox(this,
                             "ディレクトリが作成できませんでした。インストール作業を終了します。",
                             "インストールエラー", Buttons::Ok, Icon::Stop);
        QDialog::reject();
        return;
    }
    InstallFolder = path;
    // accept() is overridden to call OnOK and would come straight back here.
    done(QDialog::Accepted);
}

void CInstDirDlg::OnBrowse() {
    CInstBrowseDlg browse;
    browse.OnInitDialog();
    if (RunModal(browse) == QDialog::Accepted) edit_->setText(browse.Path());
    edit_->selectAll();
    edit_->setFocus();
}

// ---- folder browser ----

CInstBrowseDlg::CInstBrowseDlg() {
    auto c = BuildDialog(*this, BrowseDialogTemplate());
    drives_ = static_cast<QComboBox*>(c[kIdDriveCombo]);
    list_ = static_cast<QListWidget*>(c[kIdDirList]);
    name_ = static_cast<QLineEdit*>(c[kIdDirName]);
    connect(static_cast<QPushButton*>(c[kIdOk]), &QPushButton::clicked, this, [this] { OnOK(); });
    connect(static_cast<QPushButton*>(c[kIdCancel]), &QPushButton::clicked, this,
            [this] { QDialog::reject(); });
    connect(list_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* i) { OnDblclkDirList(i); });
    connect(drives_, &QComboBox::currentIndexChanged, this,
            [this](int i) { OnSelchangeDrive(i); });
}

void CInstBrowseDlg::FillList(const fs::path& folder) {
    std::error_code ec;
    // A folder that has gone leaves the list and CurrentFolder as they were.
    if (!fs::is_directory(folder, ec)) return;
    // Links are resolved, so [..] leads to the real parent. A failed canonical returns an empty
    // path, hence the fallback on the next line.
    CurrentFolder = fs::canonical(folder, ec);
    if (ec) CurrentFolder = folder;
    list_->clear();
    if (CurrentFolder.has_relative_path()) list_->addItem(QStringLiteral("[..]"));
    for (fs::directory_iterator it(CurrentFolder, ec), end; !ec && it != end; it.increment(ec)) {
        // An entry that can't be examined gets its own error code, because an error in ec would
        // end the whole walk.
        std::error_code e2;
        if (it->is_directory(e2) && it->path().filename().string()[0] != '.')
            list_->addItem("[" + ToQ(it->path().filename()) + "]");
    }
    name_->setText(ToQ(CurrentFolder));
}

void CInstBrowseDlg::OnInitDialog() {
    std::error_code ec;
    if (!fs::is_directory(CurrentFolder, ec)) CurrentFolder = HomeFolder();
    FillList(CurrentFolder);
    // Adding the first item selects it, which would call OnSelchangeDrive and move the list away
    // from CurrentFolder.
    drives_->blockSignals(true);
    drives_->clear();
    auto roots = DriveRoots();
    for (const auto& r : roots) drives_->addItem(ToQ(r));
    // The drive of the current folder: the longest root it lies under.
    int best = -1;
    size_t bestLen = 0;
    std::string cur = CurrentFolder.string();
    for (size_t i = 0; i < roots.size(); ++i) {
        std::string r = roots[i].string();
        // The added slash keeps /home/u2 from counting as under /home/u. For /home/u/games both
        // "/" and "/home/u" match, and the longer wins.
        bool under = cur == r || r == "/" || cur.starts_with(r + "/");
        if (under && r.size() >= bestLen) best = int(i), bestLen = r.size();
    }
    drives_->setCurrentIndex(best);
    drives_->blockSignals(false);
    list_->setFocus();
}

void CInstBrowseDlg::OnDblclkDirList(QListWidgetItem* item) {
    if (!item) return;
    QString t = item->text();
    if (!t.startsWith('[') || !t.endsWith(']')) return;
    // Only the outer brackets added by FillList come off, so a folder really named [a], listed as
    // [[a]], still opens.
    QString name = t.mid(1, t.size() - 2);
    FillList(name == ".." ? CurrentFolder.parent_path()
                          : CurrentFolder / fs::path(name.toStdString()));
}

void CInstBrowseDlg::OnSelchangeDrive(int index) {
    if (index < 0) return;
    FillList(fs::path(drives_->itemText(index).toStdString()));
}

void CInstBrowseDlg::OnOK() {
    std::string cur = CurrentFolder.string();
    while (cur.size() > 1 && cur.back() == '/') cur.pop_back();
    // Makes the join below give /B instead of //B at the root. With CurrentFolder /media/usb and
    // DefaultDir A/B the result is /media/usb/B.
    if (cur == "/") cur.clear();
    size_t slash = DefaultDir.rfind('/');
    std::string last = slash == std::string::npos ? DefaultDir : DefaultDir.substr(slash + 1);
    path_ = ToQ(cur + "/" + last);
    done(QDialog::Accepted);
}

// ---- copy with progress ----

CInstProgressDlg::CInstProgressDlg() {
    auto c = BuildDialog(*this, ProgressDialogTemplate());
    bar_ = static_cast<QProgressBar*>(c[kIdProgressBar]);
    file_ = static_cast<QLabel*>(c[kIdProgressFile]);
    percent_ = static_cast<QLabel*>(c[kIdProgressPercent]);
    connect(static_cast<QPushButton*>(c[kIdCancel]), &QPushButton::clicked, this,
            [this] { OnCancel(); });
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });
}

void CInstProgressDlg::OnInitDialog() {
    remaining_ = FileCount;
    bar_->setRange(0, std::min(FileCount, kProgressRangeMax));
    bar_->setValue(0);
    timer_.start(kFirstStepMs);
}

QString CInstProgressDlg::PercentText() const { return percent_->text(); }

void CInstProgressDlg::Fail(const std::string& text, const char* caption) {
    platform::MessageBox(this, text, caption, Buttons::Ok, Icon::Stop);
    // Names QDialog explicitly: this class overrides reject to ask for confirmation first.
    QDialog::reject();
}

// Handles one file per tick, along with the folder lines before it, then returns to the event loop
// so that the dialog can repaint and Cancel can be pressed between files.
void CInstProgressDlg::OnTimer() {
    timer_.stop();
    const fs::path dest(InstallFolder);
    std::optional<FileListLine> entry;
    for (;;) {
        entry = ReadFileListLine(InstallInfStream);
        if (!entry) {
            // The list ended before the count it promised.
            return Fail("INSTALL.INF の書式が間違っています。", "書式エラー");
        }
        if (!entry->isFolder) break;
        // A folder line that cannot be made is passed over; its files then fail.
        if (!platform::IsSafeRelativePath(entry->path)) continue;
        auto utf8 = platform::SjisToUtf8(entry->path);
        if (!utf8) continue;
        std::string rel = *utf8;
        size_t cut = rel.find_last_of("\\/");
        fs::path parent = dest;
        if (cut != std::string::npos) {
            // The parent must already exist, so the list has to name outer folders before inner
            // ones.
            auto p = platform::ResolveUnder(dest, rel.substr(0, cut), false);
            if (!p) continue;
            parent = *p;
        }
        std::error_code ec;
        // Without a separator cut is npos, and npos + 1 wraps to 0, so the whole name is used. A
        // folder already there in another letter case is not made again.
        if (!platform::ResolveUnder(parent, rel.substr(cut + 1), false))
            fs::create_directory(parent / rel.substr(cut + 1), ec);
    }

    // Lossy because the message must be showable even when the strict conversion below fails.
    const std::string shown = platform::SjisToUtf8Lossy(entry->path);
    const std::string failed = shown + " をコピーできませんでした。インストールを中止します。";
    auto utf8 = platform::SjisToUtf8(entry->path);
    if (!utf8 || !platform::IsSafeRelativePath(*utf8)) return Fail(failed, "インストールエラー");
    std::string rel = *utf8;
    size_t cut = rel.find_last_of("\\/");
    std::string name = cut == std::string::npos ? rel : rel.substr(cut + 1);
    std::optional<fs::path> destFolder =
        cut == std::string::npos ? std::optional(dest)
                                 : platform::ResolveUnder(dest, rel.substr(0, cut), false);
    auto source = platform::ResolveUnder(SourceFolder, rel, false);
    std::error_code ec;
    if (!destFolder || !source || !fs::is_regular_file(*source, ec))
        return Fail(failed, "インストールエラー");

    // A file already in place is kept as it is; a folder that only shares the name in another
    // letter case (the movie's QUORVAN beside the program quorvan) is no such file.
    auto existing = platform::ResolveUnder(*destFolder, name, false);
    if (!existing || !fs::is_regular_file(*existing, ec)) {
        file_->setText(ToQ(name + " をコピーしています。"));
        switch (InstallOneFile(*source, *destFolder / name)) {
            case CopyOutcome::Copied: break;
            case CopyOutcome::OutOfSpace:
                return Fail("空き容量が足りません。インストールを中止します。",
                            "インストールエラー");
            case CopyOutcome::Failed: return Fail(failed, "インストールエラー");
        }
    }

    --remaining_;
    bar_->setValue(std::min(FileCount - remaining_, kProgressRangeMax));
    // 64 bits keep the product by 100 from overflowing. Of 3 files, the first gives 33, the second
    // 66 and the last 100.
    int64_t percent = int64_t(FileCount - remaining_) * 100 / FileCount;
    percent_->setText(ToQ(FormatNumbers("進行度 %d%%", {uint64_t(percent)})));
    if (remaining_ <= 0) {
        done(QDialog::Accepted);
        return;
    }
    timer_.start(kNextStepMs);
}

void CInstProgressDlg::OnCancel() {
    // Stopped so that no copy starts while the question is open. Files already copied stay when
    // the answer is Yes.
    timer_.stop();
    Answer a = platform::MessageBox(
        this, "今インストールを中断するとクォルベーンは実行できません。インストールを中断しますか？",
        "インストール中断", Buttons::YesNo, Icon::Question);
    if (a == Answer::Yes) {
        QDialog::reject();
        return;
    }
    timer_.start(kNextStepMs);
}

}  // namespace qv::installer
