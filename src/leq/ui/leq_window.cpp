/*
 * Builds the LEQ window and wires it to its LeqRunner, which owns the table model the grid shows
 * and reports each completed second, the end of a run and log failures. Start passes the seconds
 * of the duration picked in the combo box to the runner; Stop, closing and destruction all stop
 * it. Each completed second refreshes the time left, and the LEQ and rate fields only once the
 * newest row carries an LEQ. Save writes the runner's table through the save dialog, and Graph
 * opens a graph of that table that closes with this window.
 */
#include "leq/ui/leq_window.h"

#include "files/save_graph.h"
#include "leq/ui/leq_graphs.h"
#include "platform/ui/column_fit.h"
#include "platform/ui/mdi_placement.h"
#include "platform/user_dialogs.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace kor57 {

namespace {

// One width per table column, in column order; the loop in FormCreate reads exactly LeqColumnCount
// entries.
constexpr int kColumnWidths[LeqColumnCount] = {65, 75, 100, 75, 75};
constexpr int kRowHeight = 22;

template <typename T> T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLineEdit* readOnlyField(const char* name) {
    auto* field = named(new QLineEdit, name);
    field->setReadOnly(true);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setMinimumWidth(110);
    return field;
}

} // namespace

TfrmLEQ::TfrmLEQ(MeterSession& session, QMdiArea& area, GraphContext context, QWidget* parent)
    : QWidget(parent), session_(session), area_(area), context_(std::move(context)) {
    // The runner is made before FormCreate because FormCreate gives the grid the runner's table as
    // its model. As a child of this widget it is deleted by QObject only after the destructor body
    // has run.
    runner_ = new LeqRunner(session_, context_.paths.tempFile(QStringLiteral("LEQ.txt")), this);
    runner_->setObjectName(QStringLiteral("runner"));
    FormCreate();
    connect(runner_, &LeqRunner::secondCompleted, this, &TfrmLEQ::secondCompleted);
    connect(runner_, &LeqRunner::runEnded, this, &TfrmLEQ::runEnded);
    // The measurement goes on while the message is shown.
    connect(runner_, &LeqRunner::logFailed, this, [this](const QString& message) {
        if (context_.dialogs != nullptr) {
            context_.dialogs->notify(message);
        }
    });
}

// runner_ is still alive here, since Qt deletes children after this body; stopping here as well as
// in closeEvent covers a window deleted without a close event.
TfrmLEQ::~TfrmLEQ() {
    // The run ends with the window, wherever the window goes.
    runner_->stop();
}

void TfrmLEQ::FormCreate() {
    setObjectName(QStringLiteral("frmLEQ"));
    setWindowTitle(QStringLiteral("LEQ"));

    LEQGrid = named(new QTableView, "LEQGrid");
    // The grid only views the runner's model; the runner keeps it, so the view must not outlive
    // the runner.
    LEQGrid->setModel(&runner_->table());
    LEQGrid->verticalHeader()->hide(); // the "No" column numbers the rows
    LEQGrid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    LEQGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    LEQGrid->horizontalHeader()->setHighlightSections(false);
    for (int c = 0; c < LeqColumnCount; ++c) {
        LEQGrid->setColumnWidth(c, kColumnWidths[c]);
    }
    KeepColumnsFittingText(*LEQGrid, {int(LeqColumn::Date), int(LeqColumn::Time)});
    LEQGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LEQGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    LEQGrid->setMinimumWidth(420);
    // The newest second stays in view.
    connect(&runner_->table(), &QAbstractItemModel::rowsInserted, LEQGrid,
            &QTableView::scrollToBottom);

    GroupBox1 = named(new QGroupBox(QStringLiteral("Setup")), "GroupBox1");
    cmbTimeSelect = named(new QComboBox, "cmbTimeSelect");
    // Entries are added in LeqDurations order, so the combo box index is the LeqDurations index
    // that btnLEQClick reads.
    for (const LeqDuration& d : LeqDurations) {
        cmbTimeSelect->addItem(QString::fromUtf16(d.entry));
    }
    btnLEQ = named(new QPushButton(QStringLiteral("Start")), "btnLEQ");
    Button1 = named(new QPushButton(QStringLiteral("Stop")), "Button1");
    auto* setup = new QGridLayout(GroupBox1);
    setup->addWidget(cmbTimeSelect, 0, 0, 1, 2);
    setup->addWidget(btnLEQ, 1, 0);
    setup->addWidget(Button1, 1, 1);

    GroupBox2 = named(new QGroupBox(QStringLiteral("Status")), "GroupBox2");
    Label1 = named(new QLabel(QStringLiteral("time left")), "Label1");
    edtTimeLeft = readOnlyField("edtTimeLeft");
    Label2 = named(new QLabel(QStringLiteral("LEQ")), "Label2");
    edtLEQValue = readOnlyField("edtLEQValue");
    Label3 = named(new QLabel(QStringLiteral("sampling rate")), "Label3");
    edtLEQrate = readOnlyField("edtLEQrate");
    auto* status = new QGridLayout(GroupBox2);
    status->addWidget(Label1, 0, 0);
    status->addWidget(edtTimeLeft, 0, 1);
    status->addWidget(Label2, 1, 0);
    status->addWidget(edtLEQValue, 1, 1);
    status->addWidget(Label3, 2, 0);
    status->addWidget(edtLEQrate, 2, 1);
    // The rate row is laid out but hidden; secondCompleted still keeps its text up to date.
    Label3->hide();
    edtLEQrate->hide();

    Button2 = named(new QPushButton(QStringLiteral("Save")), "Button2");
    Button3 = named(new QPushButton(QStringLiteral("Graph")), "Button3");
    // This layout has no parent yet; it gets one when added to side, and side gets one when added
    // to this widget's layout.
    auto* files = new QHBoxLayout;
    files->addWidget(Button2);
    files->addWidget(Button3);

    auto* side = new QVBoxLayout;
    side->addWidget(GroupBox1);
    side->addWidget(GroupBox2);
    side->addStretch(1);
    side->addLayout(files);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(LEQGrid, 1);
    layout->addLayout(side);

    connect(btnLEQ, &QPushButton::clicked, this, &TfrmLEQ::btnLEQClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmLEQ::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmLEQ::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmLEQ::Button3Click);
}

TfrmLEQ* TfrmLEQ::CreateLeqWindow(MeterSession& session, QMdiArea& area, GraphContext context) {
    auto* window = new TfrmLEQ(session, area, std::move(context));
    QMdiSubWindow* sub = area.addSubWindow(window);
    // Closing the sub-window deletes it and this widget with it, so the destructor, and its stop
    // of the run, follows every close.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    ShowCentredAtDesignSize(area, *sub, *window, QSize(DesignWidth, DesignHeight));
    return window;
}

QMdiSubWindow* TfrmLEQ::subWindow() const {
    // Null while the widget is not placed in an MDI sub-window.
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void TfrmLEQ::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only shows that the program asks for, not window-system ones such as a restore, reset the
    // duration to the first entry.
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TfrmLEQ::FormShow() {
    cmbTimeSelect->setCurrentIndex(0); // "10 sec"
}

void TfrmLEQ::closeEvent(QCloseEvent* event) {
    runner_->stop();
    event->accept();
}

void TfrmLEQ::btnLEQClick() {
    const int index = cmbTimeSelect->currentIndex();
    // currentIndex is -1 when nothing is selected; this also guards against a combo box longer
    // than LeqDurations.
    if (index < 0 || index >= static_cast<int>(LeqDurations.size())) {
        return;
    }
    // The full duration shows in the time-left field at once, before the runner reports its first
    // second.
    edtTimeLeft->setText(LeqTimeLeftText(LeqDurations[static_cast<std::size_t>(index)].seconds));
    runner_->start(LeqDurations[static_cast<std::size_t>(index)].seconds);
}

void TfrmLEQ::Button1Click() {
    runner_->stop();
}

void TfrmLEQ::secondCompleted() {
    const LeqMeasurement& m = runner_->measurement();
    const std::vector<LeqRow>& rows = runner_->table().rows();
    // Seconds whose row has no LEQ leave the last LEQ and rate on display; the time left is
    // refreshed for every second.
    if (!rows.empty() && rows.back().leq) {
        edtLEQValue->setText(m.leqText());
        edtLEQrate->setText(m.rateText());
    }
    edtTimeLeft->setText(m.timeLeftText());
}

void TfrmLEQ::runEnded(bool failed) {
    // A failed run is reported only when the context has dialogs to report with.
    if (failed && context_.dialogs != nullptr) {
        context_.dialogs->message(LeqFailMessage);
    }
}

bool TfrmLEQ::SaveTable() {
    // With no dialogs there is no path to ask for, so nothing is written.
    if (context_.dialogs == nullptr) {
        return false;
    }
    const QString path = context_.dialogs->saveFileName(QString(), context_.paths.programFolder,
                                                        QStringLiteral("(*.txt)"));
    if (path.isEmpty()) {
        return false;
    }
    // A name typed without an extension gets the dialog's default one. The file dialog asked
    // about the name as typed; the name with the added extension may exist too.
    const QString target = WithChosenExtension(path, QString(), QStringLiteral("txt"));
    // The question is asked only when the extension was added, since the file dialog already asked
    // about the typed name; any answer but Yes cancels the save.
    if (target != path && QFileInfo::exists(target) &&
        context_.dialogs->ask(ReplaceExistingFileQuestion(target), DialogButtons::YesNo) !=
            DialogAnswer::Yes) {
        return false;
    }
    // An empty string means the table was written; any other text is the error shown to the user.
    const QString error = WriteLeqTable(target, runner_->table());
    if (!error.isEmpty()) {
        context_.dialogs->message(error);
        return false;
    }
    context_.dialogs->showStatus(SavedFileStatus(target));
    return true;
}

void TfrmLEQ::Button2Click() {
    (void)SaveTable();
}

void TfrmLEQ::Button3Click() {
    (void)ShowLeqTableGraph(runner_->table(), *this, area_, context_);
}

} // namespace kor57
