/*
 * Builds and runs the modal settings dialog: three pages stacked in one layout, with the tab bar
 * deciding which one is visible. RunConfigDialog creates the dialog, OnInitDialog builds the
 * controls and fills them from the targets' current values, and those values are kept in opened_.
 * OK reads the controls back and passes both sets to ApplyConfigPageValues; Cancel leaves without
 * applying anything. The pages hold controls only, while reading and writing them is done by the
 * dialog's Show and Values.
 */
#include "frame/config_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <array>

#include "frame/controls.h"
#include "frame/dialog_units.h"

namespace qv {
namespace {

QString Utf8(const char* s) { return QString::fromUtf8(s); }

// The object name is the control's number as text. The combo is created without a parent and gets
// its owner when its layout is installed on a widget.
QComboBox* Combo(int id, std::initializer_list<const char*> items) {
    auto* c = new QComboBox;
    c->setObjectName(QString::number(id));
    for (const char* t : items) c->addItem(Utf8(t));
    return c;
}

QCheckBox* Check(int id, const char* text) {
    auto* c = new QCheckBox(Utf8(text));
    c->setObjectName(QString::number(id));
    return c;
}

// setLayout gives the group ownership of the layout and makes the controls inside it the group's
// children.
QGroupBox* Group(const char* title, QLayout* inside) {
    auto* g = new QGroupBox(Utf8(title));
    g->setLayout(inside);
    return g;
}

}  // namespace

// Page 244: movie size, background picture, game speed.
class CConfigGamePage : public QWidget {
public:
    CConfigGamePage() {
        // The order of the entries is part of the setting: Show and Values exchange the bare
        // index, so moving an entry changes what a value selects. The same holds for Back and for
        // the render page's Camera.
        Movie = Combo(1032, {"３２０×２００", "６４０×４００"});
        Back = Combo(1031, {"ロゴ", "古地図", "城", "パーティー"});
        Speed = new QSlider(Qt::Horizontal);
        Speed->setObjectName(QStringLiteral("1328"));
        Speed->setRange(0, 7);
        Speed->setTickPosition(QSlider::TicksBelow);
        Speed->setTickInterval(1);
        Speed->setPageStep(1);
        Speed->setValue(3);
        SpeedLabel = new QLabel(QStringLiteral("100%"));
        SpeedLabel->setObjectName(QStringLiteral("1331"));
        auto* speedRow = new QHBoxLayout;
        speedRow->addWidget(new QLabel(Utf8("遅")));
        speedRow->addWidget(Speed, 1);
        speedRow->addWidget(new QLabel(Utf8("速")));
        speedRow->addWidget(SpeedLabel);
        auto* movieBox = new QVBoxLayout;
        movieBox->addWidget(Movie);
        auto* backBox = new QVBoxLayout;
        backBox->addWidget(Back);
        auto* l = new QVBoxLayout(this);
        l->addWidget(Group("ムービー", movieBox));
        l->addWidget(Group("背景", backBox));
        l->addWidget(Group("スピード", speedRow));
        l->addStretch();
        // Connected after the initial setValue, so the starting text comes from the label's
        // constructor and later changes go through OnHScroll.
        QObject::connect(Speed, &QSlider::valueChanged, this, [this](int p) { OnHScroll(p); });
    }
    // The speed text follows the trackbar.
    void OnHScroll(int position) { SpeedLabel->setText(QString::fromStdString(SpeedText(position))); }

    QComboBox* Movie;
    QComboBox* Back;
    QSlider* Speed;
    QLabel* SpeedLabel;
};

// Page 245: sound effects and music.
class CConfigSoundPage : public QWidget {
public:
    CConfigSoundPage() {
        Effects = Check(1332, "効果音");
        Music = Check(1333, "音楽");
        auto* box = new QVBoxLayout;
        box->addWidget(Effects);
        box->addWidget(Music);
        auto* l = new QVBoxLayout(this);
        l->addWidget(Group("サウンド設定", box));
        l->addStretch();
    }
    QCheckBox* Effects;
    QCheckBox* Music;
};

// Page 246: shading, the battle camera and the battle view's resolution.
class CConfigRenderPage : public QWidget {
public:
    CConfigRenderPage() {
        Shading = Check(1336, "陰影付け");
        // The user cannot change this box, but Show still sets it and Values still reads it, so
        // the current shading value passes through OK unchanged.
        Shading->setEnabled(false);
        Smooth = Check(1335, "ｽﾑｰｽｼｪｰﾃﾞｨﾝｸﾞ");
        // The number 1031 is also used by the background combo on the game page, so a search by
        // object name has to start from the page, not from the dialog.
        Camera = Combo(1031, {"オートカメラ", "サイドビュー", "トップビュー", "クォータービュー",
                              "攻撃側", "防御側"});
        HighRes = Check(1337, "高解像度");
        auto* shade = new QVBoxLayout;
        shade->addWidget(Shading);
        shade->addWidget(Smooth);
        auto* battle = new QVBoxLayout;
        battle->addWidget(Camera);
        battle->addWidget(HighRes);
        auto* l = new QVBoxLayout(this);
        l->addWidget(Group("ＫｏＲＶＩＳ設定", shade));
        l->addWidget(Group("戦闘シーン", battle));
        l->addStretch();
    }
    QCheckBox* Shading;
    QCheckBox* Smooth;
    QComboBox* Camera;
    QCheckBox* HighRes;
};

// The dialog around the three pages. Its controls do not exist until OnInitDialog has run, so
// Show, Values and ShowTab must not be called before that.
class CConfigDlg : public QDialog {
public:
    CConfigDlg(QWidget* owner, const ConfigTargets& targets) : QDialog(owner), targets_(targets) {
        setObjectName(QStringLiteral("CConfigDlg"));
        setWindowTitle(Utf8("設定"));
        setFont(DialogFont());
    }

    // An out-of-range tab is clamped, so 5 opens the last page and -1 the first. OnInitDialog
    // builds the whole layout, so this is meant to run once per object. The result is the tab
    // showing at the end, after Cancel as well as OK.
    int DoModalAt(int tab) {
        Tab = std::clamp(tab, 0, 2);
        OnInitDialog();
        exec();
        return Tab;
    }

    void OnInitDialog() {
        Tabs = new CTabView;
        Tabs->setObjectName(QStringLiteral("1329"));
        Tabs->InsertItem(0, Utf8("ゲーム"));
        Tabs->InsertItem(1, Utf8("サウンド"));
        Tabs->InsertItem(2, Utf8("ＫｏＲＶＩＳ"));
        Tabs->setDrawBase(true);
        // Selected before currentChanged is connected: the handler calls ShowTab, which needs the
        // pages created below.
        Tabs->SetCurSel(Tab);
        Game = new CConfigGamePage;
        Sound = new CConfigSoundPage;
        Render = new CConfigRenderPage;
        auto* ok = new QPushButton(QStringLiteral("OK"));
        ok->setObjectName(QStringLiteral("1"));
        ok->setDefault(true);
        auto* cancel = new QPushButton(Utf8("ｷｬﾝｾﾙ"));
        cancel->setObjectName(QStringLiteral("2"));
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        auto* l = new QVBoxLayout(this);
        l->addWidget(Tabs);
        l->addWidget(Game);
        l->addWidget(Sound);
        l->addWidget(Render);
        l->addLayout(buttons);
        // Called once the pages are in the dialog's layout and so have a parent; making a
        // parentless widget visible would open it as a window of its own.
        ShowTab();
        QObject::connect(Tabs, &QTabBar::currentChanged, this, [this](int t) {
            Tab = t;
            ShowTab();
        });
        QObject::connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
        QObject::connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

        // Taken before the user can touch anything; OnOK passes it on as the state to compare
        // with.
        opened_ = CurrentConfigPageValues(targets_);
        Show(opened_);
        const DialogUnits du(font());
        // Grows the dialog to at least 220 x 150 dialog units but never below the size it already
        // has. The units depend on the font set in the constructor.
        resize(std::max(width(), du.X(220)), std::max(height(), du.Y(150)));
    }

    void OnOK() {
        ApplyConfigPageValues(opened_, Values(), targets_);
        accept();
    }

    void Show(const ConfigPageValues& v) {
        Game->Speed->setValue(v.speedPosition);
        // setValue sends no signal when the position is unchanged, as with 3, the slider's
        // starting value, so the speed text is set directly.
        Game->OnHScroll(v.speedPosition);
        Game->Back->setCurrentIndex(v.back);
        Game->Movie->setCurrentIndex(v.movie);
        Sound->Music->setChecked(v.music);
        Sound->Effects->setChecked(v.effects);
        Render->Camera->setCurrentIndex(v.camera);
        Render->HighRes->setChecked(v.highRes);
        Render->Shading->setChecked(v.shading);
        Render->Smooth->setChecked(v.smooth);
    }

    // Reads the controls back in the form Show takes. Check boxes become 1 or 0.
    ConfigPageValues Values() const {
        ConfigPageValues v;
        v.speedPosition = Game->Speed->value();
        // A combo with nothing selected reports -1, which is turned into the first entry; the
        // movie and camera combos are treated the same way.
        v.back = std::max(0, Game->Back->currentIndex());
        v.movie = std::max(0, Game->Movie->currentIndex());
        v.music = Sound->Music->isChecked() ? 1 : 0;
        v.effects = Sound->Effects->isChecked() ? 1 : 0;
        v.camera = std::max(0, Render->Camera->currentIndex());
        v.highRes = Render->HighRes->isChecked() ? 1 : 0;
        v.shading = Render->Shading->isChecked() ? 1 : 0;
        v.smooth = Render->Smooth->isChecked() ? 1 : 0;
        return v;
    }

    // Tab stays within 0 to 2, so exactly one page is visible and the hidden ones take no room in
    // the layout. Hidden pages keep their control states, which is why Values can read all three.
    void ShowTab() {
        Game->setVisible(Tab == 0);
        Sound->setVisible(Tab == 1);
        Render->setVisible(Tab == 2);
    }

    CTabView* Tabs = nullptr;
    CConfigGamePage* Game = nullptr;
    CConfigSoundPage* Sound = nullptr;
    CConfigRenderPage* Render = nullptr;
    int Tab = 0;

private:
    ConfigTargets targets_;
    ConfigPageValues opened_;
};

// The dialog lives on the stack for the length of the call, and its controls go with it. The
// returned tab lets a caller open the dialog on the same page next time.
int RunConfigDialog(QWidget* owner, int tab, const ConfigTargets& targets) {
    CConfigDlg dlg(owner, targets);
    return dlg.DoModalAt(tab);
}

}  // namespace qv
