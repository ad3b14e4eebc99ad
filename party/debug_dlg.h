#pragma once
// The debug tools' dialogs, behind the hidden debug menu: scenario jump, flag editor, item and
// gold editor. Each is built, run modally and thrown away by its command.
#include <QDialog>
#include <string>
#include <vector>

class QListWidget;
class QPlainTextEdit;

namespace qv {

class CScenarioDlg : public QDialog {
public:
    explicit CScenarioDlg(QWidget* owner);
    void OnOK();
    QListWidget* List = nullptr;
};

class CFlagDlg : public QDialog {
public:
    explicit CFlagDlg(QWidget* owner);
    void OnOK();
    QPlainTextEdit* Edit = nullptr;
};

class CItemEditDlg : public QDialog {
public:
    explicit CItemEditDlg(QWidget* owner);
    void OnInitDialog();
    void AddOne() { Step(+1); }
    void RemoveOne() { Step(-1); }
    void OnOK();
    QListWidget* List = nullptr;

private:
    void Step(int direction);
    std::vector<std::string> lines_;  // Shift-JIS, as the list shows them
};

void RunScenarioJumpDialog(QWidget* owner);
void RunFlagEditorDialog(QWidget* owner);
void RunItemEditorDialog(QWidget* owner);

}  // namespace qv
