/*
 * Describes three dialogs as constant tables and turns such a table into live Qt widgets.
 * BuildDialog sets the font, derives the size of a dialog unit from it, then creates, places and
 * registers the controls in table order. Callers reach a control only through the returned map, so
 * its id ties table and dialog code together.
 */
#include "installer/installer_resources.h"

#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

namespace qv::installer {
namespace {

using K = ControlKind;

// Coordinates are x, y, width and height in dialog units. Qt's default tab order follows creation,
// so the order of rows is also the keyboard order.
constexpr ControlTemplate kDir[] = {
    {kIdOk, K::DefaultButton, "OK", 6, 52, 50, 14},
    {kIdCancel, K::Button, "ｷｬﾝｾﾙ", 123, 52, 50, 14},
    {-1, K::Static, "インストールディレクトリを指定してください", 5, 15, 125, 8},
    {kIdDirEdit, K::Edit, "", 5, 30, 169, 14},
    {kIdBrowse, K::Button, "参照", 181, 30, 42, 14},
};
constexpr ControlTemplate kProgress[] = {
    {kIdCancel, K::Button, "インストール中断", 64, 82, 58, 14},
    {kIdProgressBar, K::Progress, "", 7, 34, 173, 21},
    {kIdProgressFile, K::Static, "", 7, 7, 173, 8},
    {kIdProgressPercent, K::StaticRight, "", 102, 63, 78, 8},
};
constexpr ControlTemplate kBrowse[] = {
    {-1, K::Static, "ﾃﾞｨﾚｸﾄﾘ名", 6, 6, 33, 9},
    {kIdDirName, K::ReadOnlyEdit, "", 6, 16, 96, 13},
    {kIdDirList, K::ListBox, "", 6, 32, 96, 68},
    {-1, K::Static, "ﾄﾞﾗｲﾌﾞ(&V):", 6, 105, 32, 9},
    {kIdOk, K::DefaultButton, "OK", 111, 16, 58, 15},
    {kIdCancel, K::Button, "ｷｬﾝｾﾙ", 111, 39, 58, 15},
    // A drop-down list's height counts its open list; the closed box is one line.
    {kIdDriveCombo, K::ComboBox, "", 6, 115, 96, 62},
};

const DialogTemplate kDirDialog{130, "クォルベーン インストーラ", 227, 79, kDir};
const DialogTemplate kProgressDialog{132, "インストール実行中", 187, 103, kProgress};
const DialogTemplate kBrowseDialog{1536, "ディレクトリの指定", 175, 133, kBrowse};

// Qt tries the families in order and uses the first one installed. The choice also affects the
// dialog's size, since the units are measured from this font.
QFont DialogFont() {
    QFont f;
    f.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("VL PGothic"),
                   QStringLiteral("VL Gothic")});
    f.setPointSize(9);
    return f;
}

}  // namespace

const DialogTemplate& DirDialogTemplate() { return kDirDialog; }
const DialogTemplate& ProgressDialogTemplate() { return kProgressDialog; }
const DialogTemplate& BrowseDialogTemplate() { return kBrowseDialog; }

// The dialog is the parent of every widget and deletes them, so the pointers in the map must not
// outlive it.
std::map<int, QWidget*> BuildDialog(QDialog& dialog, const DialogTemplate& t) {
    // The font has to be set before the metrics are taken, or the layout would be scaled for
    // another font.
    dialog.setFont(DialogFont());
    dialog.setWindowTitle(QString::fromUtf8(t.caption));
    QFontMetrics fm(dialog.font());
    // Dialog units: a quarter of the average character width, an eighth of the line height.
    int bx = std::max(1, fm.averageCharWidth());
    int by = std::max(1, fm.height());
    // Multiplying before dividing keeps the fraction until the end: with bx 6 and by 12, a 50 by
    // 14 button becomes 75 by 21 pixels.
    auto px = [&](int dx, int dy) { return QPoint(dx * bx / 4, dy * by / 8); };
    dialog.setFixedSize(QSize(px(t.w, t.h).x(), px(t.w, t.h).y()));

    std::map<int, QWidget*> byId;
    for (const auto& c : t.controls) {
        QString text = QString::fromUtf8(c.text);
        // Each ControlKind has a case below. A new kind needs one too, because w is used without a
        // null check after the switch.
        QWidget* w = nullptr;
        switch (c.kind) {
            case K::Button:
            case K::DefaultButton: {
                auto* b = new QPushButton(text, &dialog);
                // Qt turns this on for buttons in a dialog, which would let a focused button take
                // over Enter from the default one.
                b->setAutoDefault(false);
                b->setDefault(c.kind == K::DefaultButton);
                w = b;
                break;
            }
            case K::Static:
            case K::StaticRight: {
                auto* l = new QLabel(text, &dialog);
                l->setAlignment((c.kind == K::StaticRight ? Qt::AlignRight : Qt::AlignLeft) |
                                Qt::AlignVCenter);
                w = l;
                break;
            }
            case K::Edit:
            case K::ReadOnlyEdit: {
                auto* e = new QLineEdit(text, &dialog);
                e->setReadOnly(c.kind == K::ReadOnlyEdit);
                w = e;
                break;
            }
            case K::ListBox: {
                auto* l = new QListWidget(&dialog);
                l->setSortingEnabled(true);
                l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                w = l;
                break;
            }
            case K::ComboBox: {
                auto* cb = new QComboBox(&dialog);
                w = cb;
                break;
            }
            case K::Progress: {
                auto* p = new QProgressBar(&dialog);
                p->setTextVisible(false);
                w = p;
                break;
            }
        }
        QPoint pos = px(c.x, c.y);
        QPoint size = px(c.w, c.h);
        // Takes a fifth of the listed height, but at least what the widget asks for: 62 units at
        // by 12 give 93 pixels, so 18 or the size hint.
        if (c.kind == K::ComboBox) size.setY(std::max(size.y() / 5, w->sizeHint().height()));
        w->setGeometry(pos.x(), pos.y(), size.x(), size.y());
        // Labels with id -1 are left out; they would all share one key.
        if (c.id >= 0) byId[c.id] = w;
    }
    return byId;
}

}  // namespace qv::installer
