/*
 * Shows the log-monitor window: it displays the lines the log centre delivers, on demand lists two
 * tables of the local Firebird database, and offers diagnostics on folders and files. Log lines
 * arrive on any thread through a sink that the constructor creates and the destructor detaches
 * first. The sink queues each line to the window's thread for WMLogLine. The database connection
 * is set up in the constructor but only opened when a list is ticked or a diagnostic needs it.
 * Closing this window ends the program.
 */
#include "frmMonitorVTD.h"

#include "AgentDialogs.h"
#include "AgentQt.h"
#include "AgentLook.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QGridLayout>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <mutex>

#include "ControleUtils.h"
#include "KivDate.h"
#include "MD5Digest2002.h"
#include "control/dmControle.h"
#include "folder/DocumentRecogniser.h"
#include "folder/ExportFolder.h"
#include "folder/FolderFiles.h"
#include "ini/IniFile.h"
#include "spock/WkSpock.h"

namespace fs = std::filesystem;

// Posts each line to the window's thread; after Detach lines are dropped.
class TfrmMonitorVTD::TSink : public ILogMonitorSink {
public:
    // Holds a raw pointer and does not own the window. The window's destructor clears it through
    // Detach before the window goes away.
    explicit TSink(TfrmMonitorVTD* window) : window_(window) {}
    // Takes the mutex so that Detach cannot clear the pointer between the check and the post. The
    // QPointer covers a window destroyed after the post but before the queued call runs. The
    // queued connection means WMLogLine always runs on the window's thread, whatever thread
    // delivered the line.
    void DeliverLine(const std::string& line) override {
        std::lock_guard<std::mutex> lock(m_);
        if (!window_) return;
        QPointer<TfrmMonitorVTD> target(window_);
        QMetaObject::invokeMethod(
            window_, [target, line] { if (target) target->WMLogLine(line); }, Qt::QueuedConnection);
    }
    void Detach() {
        std::lock_guard<std::mutex> lock(m_);
        window_ = nullptr;
    }

private:
    std::mutex m_;
    TfrmMonitorVTD* window_;
};

namespace {

TWkButton* AddButton(const char16_t* caption) {
    auto* b = new TWkButton(QString::fromUtf16(caption));
    StyleProgramButton(b);
    return b;
}

// Turns Unix seconds into a day count plus a fraction of a day. For example, 86400 seconds gives 1
// + 25569 = 25570. No time zone is applied here.
TDateTime UnixToDateTime(double seconds) { return seconds / 86400.0 + 25569.0; }

// Builds the value from the broken-down local time, so the result is in the local zone. If
// localtime_r fails or the date cannot be encoded, it falls back to Now(). For example, 13:30:15
// adds (48600 + 1800 + 15) / 86400 ≈ 0.5835 to the date.
TDateTime LocalDateTime(time_t t) {
    struct tm lt {};
    if (!localtime_r(&t, &lt)) return Now();
    TDateTime d;
    if (!TryEncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, d)) return Now();
    return d + (lt.tm_hour * 3600.0 + lt.tm_min * 60.0 + lt.tm_sec) / 86400.0;
}

}  // namespace

TfrmMonitorVTD::TfrmMonitorVTD(TdmControle& controle, std::shared_ptr<IAgentDialogs> dialogs, QWidget* parent)
    : QWidget(parent), controle_(controle), dialogs_(std::move(dialogs)) {
    setObjectName(ClassName);
    setWindowTitle(QStringLiteral("Monitor Vantor Desktop"));

    setWindowIcon(AgentIcon());

    auto* top = new QVBoxLayout(this);
    auto* options = new QHBoxLayout;
    chbInc = new QCheckBox(QStringLiteral("Incrementar"));
    chbPausar = new QCheckBox(QStringLiteral("Pausar"));
    options->addWidget(chbInc);
    options->addWidget(chbPausar);
    options->addStretch();
    top->addLayout(options);

    // Zero height keeps this memo out of sight. WMLogLine writes every incoming line here first,
    // even while paused, and copies it on from here.
    MemoTemp = new TWkMemo;
    MemoTemp->setFixedHeight(0);
    MemoTemp->setReadOnly(true);
    top->addWidget(MemoTemp);

    // Top to bottom: the log, the lists, the diagnostics; the two splitters
    // share the height between them.
    Splitter1 = new TWkSplitter(Qt::Vertical);
    Splitter1->setChildrenCollapsible(false);
    memoAgora = new TWkMemo;
    memoAgora->setReadOnly(true);
    memoAgora->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoAgora->setMinimumHeight(80);
    Splitter1->addWidget(memoAgora);

    Splitter2 = new TWkSplitter(Qt::Vertical);
    Splitter2->setChildrenCollapsible(false);
    Pages = new QTabWidget;
    Pages->setMinimumHeight(140);
    // Builds one tab holding an "Ativar" box above a grid. It also binds the grid, through the
    // given source, to the given data set. The references let one lambda fill either the files
    // members or the folders members.
    auto listPage = [&](QCheckBox*& box, TWkDBGrid*& grid, TWkDataSource& source, TWkDataSet& list,
                        const char* name, const QString& caption) {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        box = new QCheckBox(QStringLiteral("Ativar"));
        grid = new TWkDBGrid;
        grid->setObjectName(QLatin1String(name));
        source.SetDataSet(&list);
        grid->SetDataSource(&source);
        l->addWidget(box);
        l->addWidget(grid);
        Pages->addTab(page, caption);
    };
    FILES.SetName("FILES");
    FOLDERS.SetName("FOLDERS");
    listPage(chbArquivo, gridFiles, dsFiles, FILES, "gridFiles", QStringLiteral("Leitura Arquivos"));
    listPage(chbPastas, gridFolders, dsFolders, FOLDERS, "gridFolders", QStringLiteral("Leitura Pastas"));
    // The second grid uses the first one's menu; each grid's right click
    // fills it with its own columns and export.
    gridFolders->SetPopupMenu(gridFiles->InternalPopup());
    gridFiles->Loaded();
    gridFolders->Loaded();
    memResultado = new TWkMemo;
    memResultado->setReadOnly(true);
    Pages->addTab(memResultado, QString::fromUtf16(u"Resultado analise arquivo"));
    Splitter2->addWidget(Pages);

    auto* diagnostics = new QWidget;
    auto* buttons = new QGridLayout(diagnostics);
    buttons->setContentsMargins(0, 0, 0, 0);
    Button3 = AddButton(u"Contar pastas");
    Label3 = new QLabel(QStringLiteral("[ ]"));
    // Sized to the widest expected text, so later counts do not make the grid row resize.
    Label3->setMinimumWidth(QFontMetrics(Label3->font()).horizontalAdvance(QStringLiteral("[99999] encontradas.")));
    Button1 = AddButton(u"Data modificação pasta...");
    Button2 = AddButton(u"Analisar arquivo...");
    Button5 = AddButton(u"Reanalisar pasta");
    Button6 = AddButton(u"Vai ler essa pasta?");
    // Present, never shown: nothing reaches it in use.
    Button4 = AddButton(u"Setar Pasta lida de Exeção(não está usando)");
    Button4->setVisible(false);
    buttons->addWidget(Button3, 0, 0);
    buttons->addWidget(Label3, 0, 1);
    buttons->addWidget(Button1, 0, 2);
    buttons->addWidget(Button2, 1, 0);
    buttons->addWidget(Button5, 1, 1);
    buttons->addWidget(Button6, 1, 2);
    buttons->addWidget(Button4, 1, 3);
    buttons->setColumnStretch(4, 1);
    // Fixing the minimum height at the hint keeps the splitter from squeezing the buttons.
    diagnostics->setMinimumHeight(diagnostics->sizeHint().height());
    Splitter2->addWidget(diagnostics);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    Splitter1->addWidget(Splitter2);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 1);
    top->addWidget(Splitter1, 1);
    setMinimumSize(minimumSizeHint().expandedTo(QSize(560, 420)));
    resize(SizeOnScreen(this, QSize(900, 600)));

    FILES.SetDatabase(&KivDatabase);
    FILES.SetTransaction(&KivIBTransaction);
    FILES.SetSelectSQL("select ID, MODULO, PARAMETRO, COMENTARIO  from FILES\n\norder by ID desc");
    FOLDERS.SetDatabase(&KivDatabase);
    FOLDERS.SetTransaction(&KivIBTransaction);
    FOLDERS.SetSelectSQL("select * from FOLDERS_READ_INDEX\n\norder by ID desc");

    connect(chbArquivo, &QCheckBox::clicked, this, [this] { chbArquivoClick(); });
    connect(chbPastas, &QCheckBox::clicked, this, [this] { chbPastasClick(); });
    connect(Button1, &QAbstractButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QAbstractButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QAbstractButton::clicked, this, [this] { Button3Click(); });
    connect(Button5, &QAbstractButton::clicked, this, [this] { Button5Click(); });
    connect(Button6, &QAbstractButton::clicked, this, [this] { Button6Click(); });
    connect(Button4, &QAbstractButton::clicked, this, [this] { Button4Click(); });

    // The connection to the local database, prepared but not opened.
    TAgentSettings local;
    {
        // The same lock as the settings window's. Only the port and the passwords are read, and
        // the lock is released before any database work.
        std::lock_guard<std::recursive_mutex> lock(controle_.IniLock);
        TIniFile ini(controle_.IniFileName());
        local.LocalFbPort = ReadLocalFbPort(ini);
        ReadFirebirdPasswords(ini, local);
    }
    const std::string dataFolder = controle_.ProgramFolder() + "Log/Data/";
    ForceDirectories(dataFolder);
    // With port P and program folder /p/, this gives localhost/P:/p/Log/Data/DATA.FDB.
    // ForceDirectories has just made sure the data folder exists.
    KivDatabase.DatabaseName = "localhost/" + local.LocalFbPort + ":" + dataFolder + "DATA.FDB";
    KivDatabase.Params = {"user_name=SYSDBA", "password=" + local.LocalFbPassword};
    KivDatabase.LoginPrompt = false;
    KivDatabase.SQLDialect = 3;
    KivIBTransaction.Params = {"read_committed", "rec_version", "nowait"};
    KivIBTransaction.SetDefaultDatabase(&KivDatabase);

    // The controller's timers are disabled before the sink exists, so that step comes before any
    // line can be delivered.
    controle_.DisableTimers();
    sink_ = std::make_shared<TSink>(this);
}

std::shared_ptr<ILogMonitorSink> TfrmMonitorVTD::Sink() const { return sink_; }

// The order matters. Detaching the sink first stops new lines from being queued. The grids are
// then unhooked from the shared menu and their sources before the data sets close. Close errors
// are swallowed so that the destructor cannot throw.
TfrmMonitorVTD::~TfrmMonitorVTD() {
    sink_->Detach();
    gridFolders->SetPopupMenu(nullptr);
    gridFiles->SetDataSource(nullptr);
    gridFolders->SetDataSource(nullptr);
    try {
        FILES.Close();
        FOLDERS.Close();
        KivDatabase.Close();
    } catch (const std::exception&) {
    }
}

void TfrmMonitorVTD::closeEvent(QCloseEvent* event) {
    // The main window: closing it ends the program. exit(), not quit(): a
    // quit asks every window to close first, and the settings window only
    // hides, which would cancel it.
    event->accept();
    // Exit code 0 is used whichever way the window is closed.
    QCoreApplication::exit(0);
}

// Pausing still updates the hidden memo but leaves the visible log untouched. With "Incrementar"
// the line is appended and the oldest blocks are dropped until at most MaxViewLines − 1 remain.
// Without it, each line replaces the whole view.
void TfrmMonitorVTD::WMLogLine(const std::string& line) {
    MemoTemp->setPlainText(QStr(line));
    if (chbPausar->isChecked()) return;
    if (chbInc->isChecked()) {
        memoAgora->appendPlainText(MemoTemp->toPlainText());
        QTextDocument* doc = memoAgora->document();
        while (doc->blockCount() > MaxViewLines - 1) {
            QTextCursor c(doc->firstBlock());
            c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
    } else {
        memoAgora->setPlainText(MemoTemp->toPlainText());
    }
    memoAgora->viewport()->update();
}

// ---- Lists ----

void TfrmMonitorVTD::ConnectLocal() {
    // Opens the connection and starts the transaction only when needed. Calling it again with both
    // already active does nothing.
    if (!KivDatabase.Connected()) KivDatabase.Open();
    if (!KivIBTransaction.Active()) KivIBTransaction.StartTransaction();
}

// Any std::exception while connecting or opening gives false with nothing shown. The callers then
// untick their box.
bool TfrmMonitorVTD::OpenList(TWkDataSet& list) {
    try {
        ConnectLocal();
        list.Open();
        return true;
    } catch (const std::exception& e) {
        return false;
    }
}

void TfrmMonitorVTD::chbArquivoClick() {
    if (chbArquivo->isChecked()) {
        if (!OpenList(FILES)) chbArquivo->setChecked(false);
    } else {
        try {
            FILES.Close();
        } catch (const std::exception&) {
        }
    }
}

void TfrmMonitorVTD::chbPastasClick() {
    if (chbPastas->isChecked()) {
        if (!OpenList(FOLDERS)) chbPastas->setChecked(false);
        else if (gridFolders->ColumnCount() > 2) gridFolders->SetColumnWidth(2, 300);
    } else {
        try {
            FOLDERS.Close();
        } catch (const std::exception&) {
        }
    }
}

// ---- Diagnostics ----

std::string TfrmMonitorVTD::ChooseFolder() {
    return ChosenFolder(dialogs_->ChooseFolder(this, FolderChoiceTitle));
}

// Counts every folder below fsFolder at any depth. Symbolic links are not counted or followed. For
// example, A holding B and C, with D inside B, gives (1 + 1) + (1 + 0) = 3 for A. A folder that
// cannot be read ends its own loop and adds nothing. When goOn returns false, −1 is passed up
// through every level.
int TfrmMonitorVTD::CountSubfolders(const std::string& fsFolder, const std::function<bool()>& goOn) {
    if (goOn && !goOn()) return -1;
    int count = 0;
    std::error_code ec;
    for (fs::directory_iterator it(fsFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (!it->is_directory(e2) || it->is_symlink(e2)) continue;
        const int below = CountSubfolders(it->path().string(), goOn);
        if (below < 0) return -1;
        count += 1 + below;
    }
    return count;
}

void TfrmMonitorVTD::Button3Click() {
    const std::string folder = ChooseFolder();
    if (folder.empty()) return;
    // Unticks "Pausar" before the count starts.
    chbPausar->setChecked(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A count over a large tree keeps the windows painted and the program's
    // end heard (user input waits), and stops at that end.
    QElapsedTimer sincePump;
    sincePump.start();
    // Pumps events at most once every 50 ms, skipping user input. It returns false once the
    // controller is ending, so the count returns −1 and the label keeps its old text.
    auto goOn = [&] {
        if (sincePump.elapsed() >= 50) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sincePump.restart();
        }
        return !controle_.Ending();
    };
    try {
        const int count = CountSubfolders(folder, goOn);
        if (count >= 0) Label3->setText(QStr("[" + IntToStr(count) + "] encontradas."));
    } catch (...) {
        // The wait cursor is restored on both the throwing path and the normal path. The exception
        // is then rethrown unchanged.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void TfrmMonitorVTD::Button1Click() {
    // Ticking the box through its handler opens the folders list before the dialog opens.
    if (!chbPastas->isChecked()) {
        chbPastas->setChecked(true);
        chbPastasClick();
    }
    const std::string folder = ChooseFolder();
    if (folder.empty()) return;
    struct statx sx {};
    // AT_SYMLINK_NOFOLLOW reports on a link itself, not on its target. If the call fails, the
    // method returns without any message.
    if (statx(AT_FDCWD, folder.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MTIME | STATX_BTIME, &sx) != 0) return;
    const char* fmt = "dd/mm/yyyy  hh:nn:ss";
    const TDateTime modified = LocalDateTime(static_cast<time_t>(sx.stx_mtime.tv_sec));
    // Without a birth time the status-change time stands for the creation.
    const auto& born = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
    // Unlike modified, created and written skip local-time conversion and are shifted back by 2/24
    // of a day, that is two hours.
    const TDateTime created = UnixToDateTime(static_cast<double>(born.tv_sec)) - 2.0 / 24.0;
    const TDateTime written = UnixToDateTime(static_cast<double>(sx.stx_mtime.tv_sec)) - 2.0 / 24.0;
    std::string lastRead;
    try {
        ConnectLocal();
        TWkIBSQL sql(&KivDatabase);
        sql.SetTransaction(&KivIBTransaction);
        sql.SetSQL("select DATA_HORA from FOLDERS where FOLDER = :FOLDER");
        // The folder is looked up by its ANSI name, the form FolderFiles::AnsiName gives. lastRead
        // stays empty when there is no row or when any database error occurs.
        sql.ParamByName("FOLDER").AsString(FolderFiles::AnsiName(folder));
        sql.ExecQuery();
        if (!sql.Eof()) lastRead = sql.FieldByName("DATA_HORA").AsString();
        sql.Close();
    } catch (const std::exception&) {
        lastRead.clear();
    }
    // The lines are separated by "\r" alone.
    std::string text = "Datas Windows:\r";
    text += "ModifiedTime: " + FormatDateTime(fmt, modified) + "\r";
    text += "creationTime: " + FormatDateTime(fmt, created) + "\r";
    text += "lastWriteTime: " + FormatDateTime(fmt, written) + "\r";
    text += "\r\r";
    text += "Data banco de dados:\r";
    text += "última leitura: " + lastRead + "\r";
    dialogs_->Message(this, "Monitor Vantor Desktop", text, IAgentDialogs::iconInformation);
}

namespace {

// A folder-capture module for a diagnostic, made as the scheduler makes one.
std::unique_ptr<TdmExportFolder> DiagnosticModule(TdmControle& ctl) { return ctl.NewModule<TdmExportFolder>(); }

}  // namespace

// Each call makes its own capture module and connects it. The module is disconnected on both the
// throwing path and the normal path, and a disconnect failure never hides the first exception.
std::string TfrmMonitorVTD::AnalyseFile(const std::string& fsFile) {
    std::string text;
    auto add = [&](const std::string& line) { text += "\r" + line; };
    std::unique_ptr<TdmExportFolder> module = DiagnosticModule(controle_);
    try {
        module->ConnectDatabases();
        bool byName = false, byContent = false;
        try {
            // Checks two keys: the MD5 of the ANSI file name and the MD5 of the file's content.
            // Either one counts as analysed, and both are listed when both match.
            byName = module->FilesHasKey(MD5StringHex(FolderFiles::AnsiName(fsFile)));
            byContent = module->FilesHasKey(MD5FileHex(fsFile));
            if (byName || byContent) {
                add("[ OK ] Arquivo já consta como analisado");
                add(std::string("       Analisado por : ") + (byName ? "[NOME]" : "") + (byContent ? "[CONTEUDO]" : ""));
            } else {
                add("[    ] Arquivo NÃO analisado");
            }
        } catch (const std::exception&) {
            add("[ OK ] Apresentou falha ao consultar o HASH do arquivo.");
        }
        // Uses the Recogniser member when it is set. Otherwise it builds an engine for this call
        // only, with the program folder, the controller's OCR limits and, when a log centre
        // exists, its log.
        std::shared_ptr<IDocumentRecogniser> recogniser = Recogniser;
        if (!recogniser) {
            auto engine = std::make_shared<TEngineRecogniser>();
            engine->ProgramFolder = controle_.ProgramFolder();
            engine->TakeOcrLimits(controle_);
            if (TLogCenter* log = controle_.Log.get())
                engine->OnLog = [log](const std::string& text) { log->WriteLog(text); };
            recogniser = engine;
        }
        TRecognitionResult r = recogniser->Recognise(fsFile, controle_.UseLumetra, controle_.Documento);
        if (!r.Guia.Documento.empty())
            add(std::string("[ OK ] Arquivo reconhecido: ") + KindNames[r.Guia.TipoGuia < KindCount ? r.Guia.TipoGuia : 0]);
        else
            add("[    ] Arquivo \"não\" reconhecido.");
        add("[ OK ] DOCUMENTO: " + r.Guia.Documento);
        add("[ OK ] PERÍODO..: " + DateToStr(r.Guia.Periodo));
        add("[ OK ] PARAMETRO: " + r.Guia.Descricao);
    } catch (...) {
        try {
            module->DisconnectDatabases();
        } catch (const std::exception&) {
        }
        throw;
    }
    module->DisconnectDatabases();
    return text;
}

void TfrmMonitorVTD::Button2Click() {
    // Does nothing while LocalDbBusy is set. The result page is cleared before the dialog, so a
    // cancelled or non-regular choice leaves it empty.
    if (LocalDbBusy) return;
    memResultado->clear();
    const std::string file = dialogs_->ChooseFile(this);
    std::error_code ec;
    if (file.empty() || !fs::is_regular_file(file, ec)) return;
    memResultado->setPlainText(QStr(AnalyseFile(file)));
    Pages->setCurrentWidget(memResultado);
}

void TfrmMonitorVTD::Button5Click() {
    // Only hands the request to OnReanalyseFolder. When no handler is set, nothing happens.
    if (OnReanalyseFolder) OnReanalyseFolder();
}

std::string TfrmMonitorVTD::FolderRuleMessage(const std::string& fsFolder) {
    std::unique_ptr<TdmExportFolder> module = DiagnosticModule(controle_);
    // The exception rules are loaded again for each question, and the folder is matched by its
    // ANSI name.
    module->LoadExceptionRules();
    std::string rule;
    const std::string folder = FolderFiles::AnsiName(fsFolder);
    if (module->FindExceptionRule(folder, rule))
        return "Esta pasta: \"" + folder + "\" não será lida por conta da \rRegra: \"" + rule + "\"";
    return "Esta pasta será lida normalmente.";
}

void TfrmMonitorVTD::Button6Click() {
    const std::string folder = ChooseFolder();
    if (folder.empty()) return;
    dialogs_->Message(this, "Monitor Vantor Desktop", FolderRuleMessage(folder), IAgentDialogs::iconInformation);
}
