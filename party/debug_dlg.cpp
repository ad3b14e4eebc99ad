/*
 * Builds the three modal debug dialogs on top of the functions in debug_tools, which do the actual
 * changes to the game. The scenario and flag dialogs act only when confirmed, so cancelling leaves
 * the game as it was. The item editor acts on each step, which is why it has no cancel button and
 * its OK only refreshes the frame's list and closes.
 */
#include "party/debug_dlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include "field/main_frame.h"
#include "field/shop.h"
#include "field/variables.h"
#include "frame/dialog_units.h"
#include "frame/sjis_text.h"
#include "party/debug_tools.h"
#include "platform/sjis.h"

namespace qv {
namespace {

QString Utf8(const char* s) { return QString::fromUtf8(s); }

QVBoxLayout* ButtonColumn(std::initializer_list<QPushButton*> buttons) {
    auto* col = new QVBoxLayout;
    for (QPushButton* b : buttons) col->addWidget(b);
    // The stretch takes up the spare height, so the buttons stay together at the top.
    col->addStretch();
    return col;
}

}  // namespace

CScenarioDlg::CScenarioDlg(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("CScenarioDlg"));
    setWindowTitle(Utf8("ｼﾅﾘｵ"));
    setFont(DialogFont());
    const DialogUnits du(font());
    List = new QListWidget;
    List->setObjectName(QStringLiteral("1234"));
    // The row number is passed to ScenarioJump as the scenario index, so the list has to stay in
    // this order.
    for (int i = 0; i < kScenarioJumpCount; ++i) List->addItem(QString::fromStdString(ScenarioJumpName(i)));
    List->setCurrentRow(0);
    List->setMinimumSize(du.Size(116, 96));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(Utf8("ｷｬﾝｾﾙ"));
    auto* l = new QHBoxLayout(this);
    l->addWidget(List, 1);
    l->addLayout(ButtonColumn({ok, cancel}));
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(List, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
}

void CScenarioDlg::OnOK() {
    // currentRow is -1 when nothing is selected; the dialog then closes without a jump.
    if (List->currentRow() >= 0) ScenarioJump(List->currentRow());
    accept();
}

CFlagDlg::CFlagDlg(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("CFlagDlg"));
    setWindowTitle(Utf8("ﾌﾗｸﾞ"));
    setFont(DialogFont());
    const DialogUnits du(font());
    Edit = new QPlainTextEdit;
    Edit->setObjectName(QStringLiteral("1288"));
    Edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    Edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(font().pointSize());
    Edit->setFont(mono);
    std::string dump = FlagDumpText();
    // The dump ends its lines in CR LF, and the editor needs only the LF.
    std::erase(dump, '\r');
    Edit->setPlainText(QString::fromLatin1(dump.data(), qsizetype(dump.size())));
    // Wide enough for a whole line of the dump.
    const QFontMetrics m(mono);
    // A dump line has 4 + 16 * 3 = 52 characters, so 56 digits leave a little room. The scroll bar
    // is always shown, so its width is added.
    Edit->setMinimumSize(std::max(du.X(232), m.horizontalAdvance(QString(56, QChar('0'))) +
                                                 Edit->verticalScrollBar()->sizeHint().width()),
                         du.Y(116));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* cancel = new QPushButton(Utf8("ｷｬﾝｾﾙ"));
    auto* l = new QHBoxLayout(this);
    l->addWidget(Edit, 1);
    l->addLayout(ButtonColumn({ok, cancel}));
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CFlagDlg::OnOK() {
    // Characters outside Latin-1 become question marks, which the hex scan does not accept. The
    // array must outlive the view passed on below.
    const QByteArray text = Edit->toPlainText().toLatin1();
    // Lines are applied one by one: a line that does not parse is passed over, and the others
    // still take effect.
    ApplyFlagDump(std::string_view(text.constData(), size_t(text.size())));
    accept();
}

CItemEditDlg::CItemEditDlg(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("CItemEditDlg"));
    setWindowTitle(Utf8("ｱｲﾃﾑ"));
    setFont(DialogFont());
    const DialogUnits du(font());
    List = new QListWidget;
    List->setObjectName(QStringLiteral("1290"));
    List->setMinimumSize(du.Size(144, 200));
    auto* add = new QPushButton(QStringLiteral("&Add"));
    add->setObjectName(QStringLiteral("1291"));
    auto* del = new QPushButton(QStringLiteral("&Del"));
    del->setObjectName(QStringLiteral("1292"));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    auto* l = new QHBoxLayout(this);
    l->addWidget(List, 1);
    l->addLayout(ButtonColumn({add, del, ok}));
    connect(add, &QPushButton::clicked, this, [this] { AddOne(); });
    connect(del, &QPushButton::clicked, this, [this] { RemoveOne(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    // The frame's keys A and D reach the two buttons while the editor is open.
    connect(new QShortcut(QKeySequence(Qt::Key_A), this), &QShortcut::activated, this, [this] { AddOne(); });
    // As shortcuts of the dialog, the letters work whichever of its widgets has the focus.
    connect(new QShortcut(QKeySequence(Qt::Key_D), this), &QShortcut::activated, this, [this] { RemoveOne(); });
    connect(List, &QListWidget::itemDoubleClicked, this, [this] {
        // The signal does not carry the modifier keys, so Shift is read here: with it a double
        // click removes, without it adds.
        if (QApplication::keyboardModifiers() & Qt::ShiftModifier)
            RemoveOne();
        else
            AddOne();
    });
    // Comes last because it fills the list, which has to exist by then.
    OnInitDialog();
}

// Row 0 is the gold and the other rows are the ids that have a record, so a row is not an id: with
// records 1 and 5 only, row 2 is item 5. Entry n of lines_ must always belong to row n of the
// list.
void CItemEditDlg::OnInitDialog() {
    List->clear();
    lines_.clear();
    lines_.push_back(GoldEditorLine());
    for (int id = 1; id < kVariableTableSize; ++id)
        if (HasItemRecord(id)) lines_.push_back(ItemEditorLine(id));
    // The widget gets converted text, while lines_ keeps the Shift-JIS bytes that ItemEditorStep
    // parses.
    for (const std::string& line : lines_) List->addItem(SjisText(line));
    List->setCurrentRow(0);
}

void CItemEditDlg::Step(int direction) {
    const int row = List->currentRow();
    // Covers the case of no selection, where the row is -1, before it is used as an index.
    if (row < 0 || size_t(row) >= lines_.size()) return;
    // The step changes the game at once and returns the new text, which replaces both the stored
    // line and the shown one.
    lines_[size_t(row)] = ItemEditorStep(row, lines_[size_t(row)], direction);
    List->item(row)->setText(SjisText(lines_[size_t(row)]));
    List->setCurrentRow(row);
}

void CItemEditDlg::OnOK() {
    if (gMainFrame) gMainFrame->RefreshItemList();
    accept();
}

void RunScenarioJumpDialog(QWidget* owner) {
    // exec() returns only when the dialog is closed, so it can live on the stack.
    CScenarioDlg dlg(owner);
    dlg.exec();
}

void RunFlagEditorDialog(QWidget* owner) {
    CFlagDlg dlg(owner);
    dlg.exec();
}

void RunItemEditorDialog(QWidget* owner) {
    CItemEditDlg dlg(owner);
    dlg.exec();
}

}  // namespace qv
