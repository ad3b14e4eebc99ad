#pragma once
// A character parameter window: one party member's face, name, HP, MP, level and experience in
// a compact panel, or a detailed panel that adds pages of status values, proficiencies and
// equipment around a mannequin. Four of them show the first four party members.
#include <QLabel>
#include <QPoint>
#include <QSize>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "field/party_display.h"
#include "frame/game_child.h"

class QAction;

namespace qv {

class CGauge;
class CPicture;
class CTabView;

// What a panel shows of the values it is given, after the display clamps.
struct PanelValues {
    int hp, maxHp, mp, maxMp, level;
    int exp, expStart, expNext;  // exp within expStart .. expNext - 1
};
PanelValues ClampPanelValues(int hp, int maxHp, int mp, int maxMp, int level, int exp,
                             int expStart, int expNext);
// Status and proficiency values are shown and drawn up to 999.
inline int ShownStat(int v) {
    return v > 999 ? 999 : v;
}

// Dialog units of the panels' templates in pixels.
QRect DialogRect(int x, int y, int w, int h);

// The panels' gauges: a bar between its range, with its text beside it.
class CPInfoPanel : public QWidget {
public:
    // Name, picture file, HP, max HP, MP, max MP, level, experience, its level start and the
    // next level's threshold.
    void SetValues(const QString& name, const std::string& picture, int hp, int maxHp, int mp,
                   int maxMp, int level, int exp, int expStart, int expNext);
    CGauge* HpGauge() const { return hpGauge_; }
    CGauge* MpGauge() const { return mpGauge_; }
    CGauge* ExpGauge() const { return expGauge_; }
    QString HpText() const { return hpText_->text(); }
    QString MpText() const { return mpText_->text(); }
    QString ExpText() const { return expText_->text(); }
    QString LevelText() const { return level_->text(); }
    QString NameText() const { return name_->text(); }
    CPicture* Picture() const { return picture_; }

protected:
    CPInfoPanel(bool detailed, QSize units);
    void keyPressEvent(QKeyEvent* e) override;

    bool detailed_;
    CPicture* picture_ = nullptr;
    QLabel* name_ = nullptr;
    CGauge* hpGauge_ = nullptr;
    CGauge* mpGauge_ = nullptr;
    CGauge* expGauge_ = nullptr;
    QLabel* hpText_ = nullptr;
    QLabel* mpText_ = nullptr;
    QLabel* expText_ = nullptr;
    QLabel* level_ = nullptr;
};

class CPInfoSimple : public CPInfoPanel {
public:
    CPInfoSimple();
};

// Twelve status values in two columns.
class CPInfoStatus : public QWidget {
public:
    CPInfoStatus();
    // STR, ATK, VIT, DEF, DEX, ART, REF, SPD, WIL, MGC, INT, MGR
    void SetStats(const std::array<int, 12>& v);
    // By id, in the order of the record: STR VIT DEX REF WIL INT, ATK DEF ART SPD MGC MGR.
    CGauge* Gauge(int k) const { return gauges_[size_t(k)]; }
    QString Text(int k) const { return values_[size_t(k)]->text(); }

private:
    std::array<CGauge*, 12> gauges_{};
    std::array<QLabel*, 12> values_{};
};

// Eleven proficiencies with their icons.
class CPInfoSkill : public QWidget {
public:
    CPInfoSkill();
    // SWORD AXE SPEAR HAMMER ARROW HAND MARS MERCURY JUPITER VENUS SATURN
    void SetSkills(const std::array<int, 11>& v);
    CGauge* Gauge(int k) const { return gauges_[size_t(k)]; }
    QString Text(int k) const { return values_[size_t(k)]->text(); }

private:
    std::array<CGauge*, 11> gauges_{};
    std::array<QLabel*, 11> values_{};
};

// The mannequin: a figure on an 80 x 96 grid with lines to the five slot names.
class CFigure : public QWidget {
public:
    // Every polyline scaled to a client area, mirrored halves included, in drawing order.
    static std::vector<std::vector<QPoint>> Polylines(QSize client);

protected:
    void paintEvent(QPaintEvent*) override;
};

class CPInfoEquip : public QWidget {
public:
    CPInfoEquip();
    // Acc, Head, Body, Left, Right.
    void SetNames(const std::array<QString, 5>& names);
    QString Name(int slot) const { return names_[size_t(slot)]->text(); }
    CFigure* Figure() const { return figure_; }

private:
    CFigure* figure_ = nullptr;
    std::array<QLabel*, 5> names_{};
};

class CPInfoDetail : public CPInfoPanel {
public:
    CPInfoDetail();
    CTabView* Tabs() const { return tabs_; }
    CPInfoStatus* Status() const { return status_; }
    CPInfoSkill* Skill() const { return skill_; }
    CPInfoEquip* Equip() const { return equip_; }
    void SelectTab(int tab);
    int SelectedTab() const;

private:
    void OnSelChange();
    CTabView* tabs_ = nullptr;
    CPInfoStatus* status_ = nullptr;
    CPInfoSkill* skill_ = nullptr;
    CPInfoEquip* equip_ = nullptr;
};

class CPInfoWnd : public CGameChild, public ParameterDisplay {
public:
    // System commands of its own: 256 the detailed panel, 272 the compact one.
    static constexpr int kScDetailed = 256;
    static constexpr int kScCompact = 272;
    static constexpr int kScMaximize = 0xF030;
    static constexpr int kScMinimize = 0xF020;
    static constexpr int kScRestore = 0xF120;
    static constexpr int kScClose = 0xF060;
    static constexpr int kLayoutCount = 12;

    CPInfoWnd();

    // ParameterDisplay
    void Show(bool show) override { setVisible(show); }
    void SetCharacter(int id) override;
    bool HitsScreenPoint(int x, int y) const override;

    void OnSysCommand(int command);
    void SaveLayout(int* count, int32_t* data) const;
    void RestoreLayout(int count, const int32_t* data);

    int Character() const { return character_; }
    int32_t PanelMode = 0;
    CPInfoSimple* Simple() const { return simple_; }
    CPInfoDetail* Detail() const { return detail_; }
    QAction* PanelAction(int command) const;

protected:
    void changeEvent(QEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // 256 enabled by the first flag, 272 by the second.
    void BuildSystemMenu(bool detailedEnabled, bool compactEnabled);
    void ShowPanel(int mode);

    QWidget* client_ = nullptr;
    CPInfoSimple* simple_ = nullptr;
    CPInfoDetail* detail_ = nullptr;
    QAction* detailedAction_ = nullptr;
    QAction* compactAction_ = nullptr;
    int character_ = 0;
    bool restoring_ = false;
    bool placeByDefault_ = false;  // no saved place: put by the frame when first shown
};

}  // namespace qv
