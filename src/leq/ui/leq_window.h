#pragma once

#include "graph/ui/graph_window.h"
#include "leq/leq_runner.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

class QMdiArea;
class QMdiSubWindow;

namespace kor57 {

class MeterSession;

// The LEQ window: the timed LEQ measurement of the live signal. The table of completed seconds
// on the left; on the right the duration, Start and Stop, the time left and the LEQ so far, and
// Save and Graph for the table. The run itself is its LeqRunner's (with the LEQTimer); the
// window passes the buttons on and shows what the run reports. Closing the window ends a run
// that is going on and closes the graphs made from its table.
//
// Member names are the components' names and their objectNames.
class TfrmLEQ : public QWidget {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 660;
    static constexpr int DesignHeight = 430;

    // Graph windows go into area; context gives them the dialogs and the program folder, which
    // also hold the reading log (temp/LEQ.txt) and the start of the Save dialog.
    TfrmLEQ(MeterSession& session, QMdiArea& area, GraphContext context, QWidget* parent = nullptr);
    ~TfrmLEQ() override;

    // Creates the window in the area at its design size and shows it; it frees itself when
    // closed.
    static TfrmLEQ* CreateLeqWindow(MeterSession& session, QMdiArea& area, GraphContext context);

    LeqRunner& runner() { return *runner_; }
    LeqTableModel& table() { return runner_->table(); }
    QMdiSubWindow* subWindow() const;

    // Writes the whole table as the Save button does: the save dialog, then every row,
    // tab-separated. True when a file was written.
    bool SaveTable();

    // --- components ------------------------------------------------------------------------
    QTableView* LEQGrid;
    QGroupBox* GroupBox1; // "Setup"
    QComboBox* cmbTimeSelect;
    QPushButton* btnLEQ;  // "Start"
    QPushButton* Button1; // "Stop"
    QGroupBox* GroupBox2; // "Status"
    QLabel* Label1;       // "time left"
    QLineEdit* edtTimeLeft;
    QLabel* Label2; // "LEQ"
    QLineEdit* edtLEQValue;
    QLabel* Label3;        // "sampling rate", hidden
    QLineEdit* edtLEQrate; // readings in the last second, hidden
    QPushButton* Button2;  // "Save"
    QPushButton* Button3;  // "Graph"

public Q_SLOTS:
    void btnLEQClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void secondCompleted();
    void runEnded(bool failed);

    MeterSession& session_;
    QMdiArea& area_;
    GraphContext context_;
    LeqRunner* runner_;
};

} // namespace kor57
