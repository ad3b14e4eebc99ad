#pragma once
// The save-slot dialog: one line per slot (leader, level, place, date and time), run modally
// to pick a slot to load (only slots holding a save are listed) or to save into (all twenty).
#include <QDialog>
#include <QString>
#include <string_view>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace qv {

class CSaveSlotDlg : public QDialog {
public:
    static constexpr int kIdd = 236;
    static constexpr int kIdList = 1310;
    static constexpr int kIdHeading = 1311;

    explicit CSaveSlotDlg(QWidget* parent = nullptr);

    // The chosen slot 0..19, or -1 when cancelled. Mode 0 loads, any other saves.
    int SelectSlot(int mode, std::string_view caption, std::string_view okText,
                   std::string_view cancelText);

    void OnInitDialog();
    void OnOK();
    void OnCancel();
    void DoDataExchange();

    QListWidget* List() const { return list_; }
    QPushButton* OkButton() const { return ok_; }
    int Mode() const { return mode_; }

protected:
    void reject() override { OnCancel(); }
    void accept() override { OnOK(); }

private:
    QString LineFor(int slot) const;

    QLabel* heading_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QString caption_;
    QString okText_;
    QString cancelText_;
    int mode_ = 0;
    int chosen_ = -1;
};

}  // namespace qv
