#pragma once
// The installer's three dialogs: the install folder, its browser, and the copy with progress.
#include <QDialog>
#include <QTimer>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "installer/install_inf.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;

namespace qv::installer {

inline constexpr int kInstallPathMax = 225;

class CInstDirDlg : public QDialog {
public:
    CInstDirDlg();
    // Runs OnInitDialog; false when the dialog already ended (line 2 was wrong).
    bool OnInitDialog();
    void OnOK();
    void OnBrowse();
    QLineEdit* Edit() const { return edit_; }

    void accept() override { OnOK(); }

private:
    QLineEdit* edit_ = nullptr;
    std::optional<InstallHeader> header_;
};

class CInstBrowseDlg : public QDialog {
public:
    CInstBrowseDlg();
    void OnInitDialog();
    void OnDblclkDirList(QListWidgetItem* item);
    void OnSelchangeDrive(int index);
    void OnOK();
    QString Path() const { return path_; }
    QListWidget* List() const { return list_; }
    QComboBox* Drives() const { return drives_; }

    void accept() override { OnOK(); }

private:
    void FillList(const std::filesystem::path& folder);
    QComboBox* drives_ = nullptr;
    QListWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QString path_;
};

class CInstProgressDlg : public QDialog {
public:
    CInstProgressDlg();
    void OnInitDialog();
    void OnTimer();
    void OnCancel();
    int Remaining() const { return remaining_; }
    QString PercentText() const;

    void reject() override { OnCancel(); }

private:
    // Ends the dialog with Cancel after a message.
    void Fail(const std::string& text, const char* caption);
    QProgressBar* bar_ = nullptr;
    QLabel* file_ = nullptr;
    QLabel* percent_ = nullptr;
    QTimer timer_;
    int remaining_ = 0;
};

// The root folders the browser offers as drives: the home folder, "/", and mounted media.
std::vector<std::filesystem::path> DriveRoots();

}  // namespace qv::installer
