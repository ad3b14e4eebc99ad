#include "installer/inst_frame.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <system_error>

#include "installer/inst_dialogs.h"
#include "installer/install_state.h"
#include "installer/progman.h"
#include "installer/title_bitmap.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/sjis.h"
#include "resources/game_resources.h"

namespace qv::installer {
namespace fs = std::filesystem;
using platform::Answer;
using platform::Buttons;
using platform::Icon;

namespace {

// The INI file in the Windows directory, found in any letter case as the original file system
// would.
fs::path IniPath() {
    fs::path dir = platform::WindowsDirectory();
    // With no match on disk the plain joined path comes back, so the same call serves to look for
    // an old record and to create a new one. IniFileName must be set first.
    if (auto found = platform::ResolveUnder(dir, IniFileName, true)) return *found;
    return dir / IniFileName;
}

// Queued, so OnSize can return and unwind before the application quits.
void PostExit() { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); }

}  // namespace

// ---- start-up ----

bool CInstApp::InitInstance() {
    // Checked before frame_ is made, as the frame carries the installer title itself.
    if (platform::FindTopLevelWindow(kGameTitle, true)) return false;
    if (platform::FindTopLevelWindow(kInstallerTitle, false)) return false;

    SourceFolder = ProgramFolder();
    if (!InstallInfStream.Open(SourceFolder / "install.inf")) {
        platform::MessageBox(nullptr, "INSTALL.INF が見付かりません。インストールを終了します。",
                             kInstallerTitle, Buttons::Ok, Icon::Stop);
        return false;
    }
    auto line1 = InstallInfStream.ReadLine(kShortLineRoom);
    std::optional<std::string> ini;
    if (line1 && LineHasKey(*line1, "iniFileName")) {
        std::string word = SecondWord(*line1);
        // The name is joined to the Windows directory later, hence the check for a plain file
        // name.
        if (IsPlainFileName(word)) ini = platform::SjisToUtf8(word);
    }
    // A missing line, a wrong key, a refused name and a failed conversion all end here.
    if (!ini) {
        platform::MessageBox(nullptr, kFormatWrong, kInstallerTitle, Buttons::Ok, Icon::Stop);
        return false;
    }
    IniFileName = *ini;

    if (platform::MessageBox(
            nullptr,
            "クォルベーンの世界へようこそ！\n\nクォルベーンはWindows95の機能をフルに使った新感覚"
            "3DポリゴンRPGです。クォルベーンのインストールには3分から10分程度の時間が必要です。"
            "(インストール時間はコンピュータの処理速度によって異なります。)\n\n「OK」を押すとクォ"
            "ルベーンのインストールを開始します。「キャンセル」を押すとインストールを中止します。",
            kInstallerTitle, Buttons::OkCancel, Icon::None) != Answer::Ok)
        return false;

    std::error_code ec;
    if (fs::exists(IniPath(), ec)) {
        platform::Profile old(IniPath());
        old.Load();
        // "NoData" marks an INI file without a recorded folder, which gets the older-version
        // question; with a folder the user is asked about installing again. Only Yes goes on.
        std::string dir = old.GetString("Install Directory", "Directory").value_or("NoData");
        Answer a;
        if (dir == "NoData") {
            a = platform::MessageBox(
                nullptr,
                "旧バージョンのクォルベーン(体験版など)がインストールされています。新しいバージョン"
                "をインストールするなら「はい」 インストールを止めるなら「いいえ」を選択して下さい。",
                kInstallerTitle, Buttons::YesNo, Icon::Question, Answer::Yes);
        } else {
            a = platform::MessageBox(
                nullptr,
                "クォルベーンは既にインストールされています。再度インストールするとインストール情報"
                "が更新されるので現在インストールされているクォルベーンはアンインストーラによる自動"
                "削除はできなくなります。\n再度インストールするなら「はい」 インストールを止めるなら"
                "「いいえ」を選択して下さい。",
                kInstallerTitle, Buttons::YesNo, Icon::Question, Answer::No);
        }
        if (a != Answer::Yes) return false;
        // The old settings go only once the new installation is in place.
        ReplaceOldInstallation = true;
    }

    frame_ = std::make_unique<CInstMain>();
    QScreen* screen = QGuiApplication::primaryScreen();
    QSize size = screen ? screen->size() : QSize(640, 480);
    frame_->setGeometry(0, 0, size.width(), size.height());
    // Showing the frame brings its first resize event. OnSize is only queued by it, so this method
    // returns before a dialog opens.
    frame_->show();
    frame_->update();
    return true;
}

// ---- the frame ----

CInstMain::CInstMain() : listener_(kInstallerTitle, {}) {
    setWindowTitle(QString::fromUtf8(kInstallerTitle));
    // Qt no longer clears the background, so OnPaint has to cover the area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CInstMain::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The size notice comes before the window is on screen; the installation starts as soon
    // as it is, so the backdrop stands behind the dialogs.
    if (!started_) {
        // Later resizes must not start a second installation.
        started_ = true;
        QTimer::singleShot(0, this, [this] { OnSize(); });
    }
}

void CInstMain::paintEvent(QPaintEvent*) { OnPaint(); }

void CInstMain::OnPaint() {
    QPainter p(this);
    if (TitleImage.isNull()) p.fillRect(rect(), Qt::black);
    else p.drawImage(0, 0, TitleImage);
}

void CInstMain::BuildBackdrop() {
    QScreen* screen = QGuiApplication::primaryScreen();
    QSize size = screen ? screen->size() : this->size();
    if (auto file = ReadBitmapFile(ProgramFolder() / "title.bmp")) {
        // Qualified because the member of the same name hides the free function. If reading or
        // building fails, TitleImage is left as it was, and a null image is painted black.
        if (auto image = installer::BuildBackdrop(*file, size.width(), size.height()))
            TitleImage = *image;
    }
    update();
}

void CInstMain::End() {
    TitleImage = QImage();
    InstallInfStream.Close();
    finished_ = true;
    PostExit();
}

void CInstMain::OnSize() {
    BuildBackdrop();

    {
        // The braces destroy this dialog before the copy dialog is made. When OnInitDialog fails
        // it has already shown its message, so nothing more is said here.
        CInstDirDlg dir;
        if (!dir.OnInitDialog() || RunModal(dir) != QDialog::Accepted) return End();
    }
    {
        CInstProgressDlg progress;
        progress.OnInitDialog();
        if (RunModal(progress) != QDialog::Accepted) {
            platform::MessageBox(this, "インストール処理を中断しました。", "警告", Buttons::Ok,
                                 Icon::Exclamation);
            return End();
        }
    }

    // The menu entries and the record are replaced by writing the new file over the old one; a
    // write that fails ends the installation as an interrupted one, never as a success.
    InstallMenuIcon(res::GameIcon(res::kIdTitle).pixmap(32, 32).toImage());
    // Discards failures noted so far, so the call after the loop answers for the group commands
    // alone.
    TakeEntryWriteFailure();
    for (const auto& command : GroupCommands(InstallFolder)) ProgmanExecute(command);
    bool recorded = !TakeEntryWriteFailure();
    platform::Profile ini(IniPath());
    // Replacing an old installation starts the record afresh; otherwise the rest of it stays.
    if (!ReplaceOldInstallation && !ini.Load()) recorded = false;
    // InitInstance looks up this same entry on the next run to recognise an installation.
    ini.WriteString("Install Directory", "Directory", InstallFolder);
    // If a menu entry failed, Save is skipped by the short circuit and the INI file on disk stays
    // unchanged.
    if (!recorded || !ini.Save()) {
        platform::MessageBox(this, "インストール処理を中断しました。", "警告", Buttons::Ok,
                             Icon::Exclamation);
        return End();
    }

    platform::MessageBox(
        this,
        "クォルベーンのインストールは正常に終了しました。\n\n注意！\n富士通FMVの一部機種では設定"
        "を変更しないと正常に動作しない事があります。FMVユーザーの方は、スタートメニューのプログ"
        "ラムに登録されているQuorvaneグループの「FMVユーザーの方へ」という項目を選択し、内容を確"
        "認して下さい。",
        kInstallerTitle, Buttons::Ok, Icon::Information);

    if (Hooks().soundSupport()) return End();

    // Done here because a started setup program leaves without End; if it can't be started, End
    // repeats both steps.
    TitleImage = QImage();
    InstallInfStream.Close();
    platform::MessageBox(
        this,
        "クォルベーンの実行にはDirect X（注）が必要です。Direct Xのインストーラを起動します。"
        "DirectX(tm)Setup が起動したら[DirectXの再インストール]をクリックしてください。\n\n注："
        "Direct X とはマイクロソフト(株)が提供するWindows95専用のゲーム用ドライバ群の総称です。",
        "Direct X チェック", Buttons::Ok, Icon::Information);
    platform::MessageBox(
        this,
        "警告！\n富士通FMVでATI-MACH64をグラフィックアクセラレータに使用している機種ではDirect X"
        "をインストールすると正常に動作しないディスプレイドライバに置き換えられてしまうという不都"
        "合が発生する事があります。Direct Xインストール後、画面モードが640×480の16色モードにな"
        "ってしまった場合は、スタートメニューのプログラムに登録されているQuorvaneグループの「FMV"
        "ユーザーの方へ」という項目を選んでください。元のドライバに戻す方法が記述されています。",
        "FMVユーザーの方へ", Buttons::Ok, Icon::Information);
    auto setupProgram =
        platform::ResolveUnder(ProgramFolder(), "GAMESDK\\DIRECTX\\DXSETUPJ.EXE", false);
    if (setupProgram && Hooks().startProgram(*setupProgram)) {
        finished_ = true;
        QCoreApplication::exit(0);
        return;
    }
    End();
}

}  // namespace qv::installer
