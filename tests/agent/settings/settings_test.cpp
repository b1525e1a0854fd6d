/*
 * Tests the readers and writers of the agent's vantor.ini settings, the checks that explain why a
 * settings file is unusable, and the parsing of service URLs and access-key replies. Each
 * SettingsTest gets its own temporary directory, and Put rewrites vantor.ini byte for byte before
 * a TIniFile is opened on it. Most tests loop over tables of cases and stream the case text into
 * each failure message, so a failing row is named. Later tests subclass TdmControleSettings to
 * record capture-folder requests, and fork a child under another file-system uid to check the
 * permission message.
 */
#include "settings/AgentSettings.h"

#include "KivTypes.h"
#include "http/HttpClient.h"
#include "ini/IniFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep separate tests and parallel runs from sharing a
        // directory; remove_all first clears anything already at that path.
        dir = fs::temp_directory_path() /
              ("wk_settings_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = (dir / "vantor.ini").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    // Binary mode keeps CRLF pairs, NUL bytes and byte-order marks exactly as the test gives them.
    void Put(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    fs::path dir;
    std::string file;
};

TEST_F(SettingsTest, NumbersFallBackToTheirDefaults) {
    // One value is written to all four keys, and each reader keeps its own range. From the rows:
    // the folder limit accepts 1 to 10 and otherwise gives 2. The port is taken as trimmed text,
    // falling back to 3050 only when it is missing or not a number. The OCR time accepts 1 to 3600
    // and otherwise gives 60. The OCR memory accepts 256 to 65536 and otherwise gives 1024. For
    // example, "11" gives 2 instances but 11 OCR seconds, and "-5" stays "-5" as the port.
    struct Case { const char* text; int instances; const char* port; int ocrSeconds; int ocrMb; } cases[] = {
        {nullptr, 2, "3050", 60, 1024}, {"0", 2, "0", 60, 1024},        {"11", 2, "11", 11, 1024},
        {"x", 2, "3050", 60, 1024},     {"10", 10, "10", 10, 1024},     {"1", 1, "1", 1, 1024},
        {" 7 ", 7, "7", 7, 1024},       {"-5", 2, "-5", 60, 1024},      {"3600", 2, "3600", 3600, 3600},
        {"3601", 2, "3601", 60, 3601},  {"255", 2, "255", 255, 1024},   {"256", 2, "256", 256, 256},
        {"65536", 2, "65536", 60, 65536}, {"65537", 2, "65537", 60, 1024},
    };
    for (const Case& c : cases) {
        // The nullptr row writes only the section header, so every key is missing.
        Put(c.text ? std::string("[VANTOR]\nFOLDER_LIMIT_COUNT=") + c.text + "\nPORT_LOCALHOST_FB=" + c.text +
                         "\nTEMPO_LIMITE_OCR=" + c.text + "\nMEMORIA_LIMITE_OCR=" + c.text + "\n"
                   : "[VANTOR]\n");
        TIniFile ini(file);
        EXPECT_EQ(ReadFolderLimitCount(ini), c.instances) << (c.text ? c.text : "missing");
        EXPECT_EQ(ReadLocalFbPort(ini), c.port) << (c.text ? c.text : "missing");
        EXPECT_EQ(ReadOcrTimeLimit(ini), c.ocrSeconds) << (c.text ? c.text : "missing");
        EXPECT_EQ(ReadOcrMemoryLimit(ini), c.ocrMb) << (c.text ? c.text : "missing");
    }
}

TEST_F(SettingsTest, ReadsFoldersAccountSwitchesAndProxy) {
    // The lower-case section name is still read as VANTOR. FOLDER_COUNT=3 with no index 1 gives an
    // empty middle entry, and index 3, past the count, is ignored.
    Put("[vantor]\n"
        "FOLDER_COUNT=3\n"
        "FOLDER_INDEX_0=/dados/a\n"
        "FOLDER_INDEX_2=/dados/c\n"
        "FOLDER_INDEX_3=/dados/ignored\n"
        "PASTA_CAPTURA=/captura\n"
        "PASTA_RETORNO=/retorno\n"
        "DOCUMENTO=12345678000190\n"
        "USUARIO=ana\n"
        "SINCRONIZA_CLIENTE=S\n"
        "SINCRONIZA_OBRIGACAO=s\n"
        "SINCRONIZA_IMPOSTO=S\n"
        "SINCRONIZA_IMPOSTO_DESDE=01/02/2025\n"
        "DEBUG=ATIVO\n"
        "[PROXY]\n"
        "AUTENTICACAO_BASICA=SIM\nSERVIDOR=proxy.local\nPORTA=x\nUSUARIO=p\nSENHA=q\n");
    TIniFile ini(file);
    // The bool chooses whether the capture and return folders are read; with false, only the
    // monitored folders come back.
    TFolderSettings f = ReadFolderSettings(ini, true);
    EXPECT_EQ(f.Folders.Items(), (std::vector<std::string>{"/dados/a", "", "/dados/c"}));
    EXPECT_EQ(f.PastaCaptura, "/captura");
    EXPECT_EQ(f.PastaRetorno, "/retorno");
    TFolderSettings monitorOnly = ReadFolderSettings(ini, false);
    EXPECT_EQ(monitorOnly.Folders.Count(), 3);
    EXPECT_EQ(monitorOnly.PastaCaptura, "");
    EXPECT_EQ(monitorOnly.PastaRetorno, "");

    TAgentSettings s;
    ReadAccountSettings(ini, s);   // no access key: document and user stay unread
    EXPECT_EQ(s.Documento, "");
    EXPECT_EQ(s.Usuario, "");
    // Once CHAVE_ACESSO is written through the same TIniFile, the next read also fills in the
    // document and the user.
    ini.WriteString("VANTOR", "CHAVE_ACESSO", "K1");
    ReadAccountSettings(ini, s);
    EXPECT_EQ(s.ChaveAcesso, "K1");
    EXPECT_EQ(s.Documento, "12345678000190");
    EXPECT_EQ(s.Usuario, "ana");

    ReadSyncSettings(ini, s);
    EXPECT_TRUE(s.SincronizaCliente);
    EXPECT_FALSE(s.SincronizaObrigacao);   // only "S" is on
    EXPECT_TRUE(s.SincronizaImposto);
    // The date text is read as day/month/year, so 01/02/2025 is the first of February 2025.
    EXPECT_EQ(s.ImpostoDesde, EncodeDate(2025, 2, 1));
    // DEBUG=ATIVO turns the debug switch on; with no LUMETRA key at all, that switch reads as off.
    EXPECT_TRUE(ReadDebugSwitch(ini));
    EXPECT_FALSE(ReadLumetraSwitch(ini));

    // PORTA=x is not a number and reads as port 0. The USUARIO under [PROXY] is kept apart from
    // the one under [vantor].
    TProxySettings p = ReadProxySettings(ini);
    EXPECT_TRUE(p.BasicAuthentication);
    EXPECT_EQ(p.Server, "proxy.local");
    EXPECT_EQ(p.Port, 0);
    EXPECT_EQ(p.User, "p");
    EXPECT_EQ(p.Password, "q");
    THttpClient http;
    ApplyProxy(p, http);
    EXPECT_EQ(http.Proxy.Server, "proxy.local");
    EXPECT_TRUE(http.Proxy.BasicAuthentication);
    EXPECT_EQ(http.Proxy.Username, "p");
    EXPECT_EQ(http.Proxy.Password, "q");
    THttpClient untouched;
    // A default TProxySettings has no server, so ApplyProxy leaves the client's proxy as it was.
    ApplyProxy(TProxySettings{}, untouched);
    EXPECT_EQ(untouched.Proxy.Server, "");
}

TEST_F(SettingsTest, WritersRoundTripThroughTheReaders) {
    // GDRIVE is checked at the end to show that the writers leave keys they do not write in place.
    Put("[VANTOR]\nGDRIVE=/g\n; fica\n");
    TIniFile ini(file);
    TStringList folders;
    folders.Add("/a");
    folders.Add("/b b");
    // The second folder has a space in its name and must come back unchanged; an empty return
    // folder is passed.
    WriteFolderSettings(ini, folders, "/cap", "");
    WriteAccountSettings(ini, "KEY", "123", "ana");
    // The sync writer takes the date as day/month/year text, so it is read back as 5 June 2024.
    WriteSyncSettings(ini, true, false, true, "05/06/2024");
    // The first argument ends up under LOCAL_INI, and the second is read back as the local
    // Firebird port.
    WriteLocalFirebirdSettings(ini, "/opt/ledgra", "3051");
    TFolderSettings f = ReadFolderSettings(ini, true);
    EXPECT_EQ(f.Folders.Items(), folders.Items());
    EXPECT_EQ(f.PastaCaptura, "/cap");
    // Writing the folders also set SUBFOLDER_INDEX_1 to S for the second folder.
    EXPECT_EQ(ini.ReadString("VANTOR", "SUBFOLDER_INDEX_1"), "S");
    TAgentSettings s;
    ReadAccountSettings(ini, s);
    ReadSyncSettings(ini, s);
    EXPECT_EQ(s.ChaveAcesso + s.Documento + s.Usuario, "KEY123ana");
    EXPECT_TRUE(s.SincronizaCliente && !s.SincronizaObrigacao && s.SincronizaImposto);
    EXPECT_EQ(s.ImpostoDesde, EncodeDate(2024, 6, 5));
    EXPECT_EQ(ReadLocalFbPort(ini), "3051");
    EXPECT_EQ(ini.ReadString("VANTOR", "LOCAL_INI"), "/opt/ledgra");
    EXPECT_EQ(ini.ReadString("VANTOR", "GDRIVE"), "/g");
}

// The marker file in the given directory makes the call return true and write ATIVO to LUMETRA
// only while that key has no value. An explicit NAO is kept, and the call then returns false.
TEST_F(SettingsTest, OcrMarkerFileSwitchesLumetraOnOnlyWhenUnset) {
    TIniFile ini(file);
    EXPECT_FALSE(CheckOcrMarkerFile(ini, dir.string()));   // no marker
    std::ofstream((dir / "HomologacaoOcrGoogle.txt").string()) << "x";
    EXPECT_TRUE(CheckOcrMarkerFile(ini, dir.string()));
    EXPECT_EQ(ini.ReadString("VANTOR", "LUMETRA"), "ATIVO");
    ini.WriteString("VANTOR", "LUMETRA", "NAO");
    EXPECT_FALSE(CheckOcrMarkerFile(ini, dir.string()));
    EXPECT_EQ(ini.ReadString("VANTOR", "LUMETRA"), "NAO");
}

TEST_F(SettingsTest, ProductConnectionIni) {
    // The section and key match regardless of case, and the spaces around '=' are dropped; the
    // whole host/port:path value comes back.
    std::ofstream((dir / "connection.ini").string()) << "[Connection]\r\nDatabaseName = srv/3050:/dados/LEDGRA.FDB\r\n";
    EXPECT_EQ(ReadProductDatabaseName(dir.string()), "srv/3050:/dados/LEDGRA.FDB");
    // A directory without connection.ini gives an empty name.
    EXPECT_EQ(ReadProductDatabaseName((dir / "nada").string()), "");
}

TEST(ServiceUrl, BaseAddressRules) {
    struct Case { const char* setting; const char* gateway; } cases[] = {
        {"servico.exemplo.com.br", "https://servico.exemplo.com.br/ws/ws/gateway"},
        {"servico.exemplo.com.br:8443/", "https://servico.exemplo.com.br:8443/ws/ws/gateway"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/ws/ws/gateway"},
        {" HTTPS://h/base/ ", "https://h/base/ws/ws/gateway"},
    };
    for (const Case& c : cases) EXPECT_EQ(GatewayUrl(c.setting), c.gateway) << c.setting;
    EXPECT_EQ(TokenUrl("http://h"), "http://h/ws/ws/token");
    // Empty and blank settings, schemes other than http and https, and a scheme with no host all
    // throw EKivException.
    for (const char* bad : {"", "  ", "ftp://h", "file:///etc", "http://"})
        EXPECT_THROW(GatewayUrl(bad), EKivException) << bad;
}

TEST(AccessKey, TokenReplyTable) {
    // From the rows, the key is the text after the first exact, upper-case RETURN: marker,
    // including any later markers, trimmed of spaces and a trailing CRLF. A USUARIO_INEXISTENTE
    // after a marker gives no key, as do an empty key and a line break or tab left inside the key.
    struct Case { const char* reply; const char* key; } cases[] = {
        {"RETURN:ABC123", "ABC123"},
        {"xx RETURN:K RETURN:2", "K RETURN:2"},
        {"RETURN:USUARIO_INEXISTENTE", ""},
        {"RETURN:abc RETURN:USUARIO_INEXISTENTE", ""},
        {"RETURN:", ""},
        {"sem marcador", ""},
        {"return:abc", ""},
        {"RETURN:  KEY \r\n", "KEY"},
        {"RETURN:KEY\r\nDEBUG=ATIVO", ""},
        {"RETURN:KEY\tX", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(AccessKeyFromReply(c.reply), c.key) << c.reply;
}

}  // namespace

#include "ControleUtils.h"
#include "settings/ControleSettings.h"
#include "localdb/dmFireBird.h"

namespace {

// Records each folder passed to SetCaptureFolder before deferring to the base class, so a test can
// tell whether LoadFolderSettings asked for a capture folder at all.
class TRecordingControle : public TdmControleSettings {
public:
    using TdmControleSettings::TdmControleSettings;
    bool SetCaptureFolder(const std::string& folder) override {
        captureAsked.push_back(folder);
        return TdmControleSettings::SetCaptureFolder(folder);
    }
    std::vector<std::string> captureAsked;
};

TEST_F(SettingsTest, LoadFolderSettingsFollowsTheProgramName) {
    fs::create_directories(dir / "cap");
    Put("[VANTOR]\nFOLDER_COUNT=1\nFOLDER_INDEX_0=/m\nPASTA_CAPTURA=" + (dir / "cap").string() +
        "\nPASTA_RETORNO=/nao/existe\n");
    std::string folder = dir.string() + "/";
    // The second constructor argument is the program name, which decides whether the object acts
    // as the monitor.
    TRecordingControle agent(folder, "vantor-agent");
    agent.LoadFolderSettings();
    EXPECT_EQ(agent.Folders.Items(), std::vector<std::string>{"/m"});
    EXPECT_EQ(agent.PastaCaptura, (dir / "cap").string());
    EXPECT_EQ(agent.PastaRetorno, "/nao/existe");   // taken unchanged
    // A capture folder that does not exist leaves the previous one in place.
    Put("[VANTOR]\nPASTA_CAPTURA=/nao/existe\n");
    // The folder list is rebuilt on every load, so with no FOLDER_COUNT it ends up empty.
    agent.LoadFolderSettings();
    EXPECT_EQ(agent.PastaCaptura, (dir / "cap").string());
    EXPECT_EQ(agent.Folders.Count(), 0);

    // The bare name and the name with .exe both count as the monitor program. The monitored
    // folders still load, but the capture and return folders stay empty and SetCaptureFolder is
    // never called.
    for (const char* name : {"MonitorVTD", "MonitorVTD.exe"}) {
        TRecordingControle monitor(folder, name);
        Put("[VANTOR]\nFOLDER_COUNT=1\nFOLDER_INDEX_0=/m\nPASTA_CAPTURA=" + (dir / "cap").string() +
            "\nPASTA_RETORNO=/r\n");
        monitor.LoadFolderSettings();
        EXPECT_TRUE(monitor.IsMonitorProgram());
        EXPECT_EQ(monitor.Folders.Count(), 1);
        EXPECT_TRUE(monitor.captureAsked.empty()) << name;
        EXPECT_EQ(monitor.PastaCaptura, "");
        EXPECT_EQ(monitor.PastaRetorno, "");
    }
    EXPECT_FALSE(TRecordingControle(folder, "monitorvtd").IsMonitorProgram());   // exact name only
}

// With no port key, the local connection name starts with localhost/3050:. With no password keys,
// both passwords fall back to the same built-in value.
TEST_F(SettingsTest, LocalFirebirdSettings) {
    Put("[VANTOR]\n");
    TIniFile ini(file);
    TdmFireBird localDb(dir.string() + "/");
    localDb.Port = ReadLocalFbPort(ini);
    EXPECT_EQ(localDb.ConnectionName().rfind("localhost/3050:", 0), 0u) << localDb.ConnectionName();

    TAgentSettings s;
    ReadFirebirdPasswords(ini, s);
    EXPECT_EQ(s.LocalFbPassword, "plumtrain");
    EXPECT_EQ(s.DefaultFbPassword, "plumtrain");
    Put("[VANTOR]\nPASS_LOCALHOST_FB=segredo\nSENHA_PADRAO_FB=outra\n");
    ReadFirebirdPasswords(ini, s);
    EXPECT_EQ(s.DefaultFbPassword, "outra");
    // When PASS_LOCALHOST_FB is set, the local password is not the key's value itself. It is
    // derived from that value, the default password and a fixed third text, and comes out 8
    // characters long.
    EXPECT_EQ(s.LocalFbPassword, DeriveLocalFbPassword("segredo", "outra", "quartzfield"));
    EXPECT_EQ(s.LocalFbPassword.size(), 8u);
}

// LoadProxySettings reads [PROXY] into the controller, and ApplyProxy copies it into a client.
// Without AUTENTICACAO_BASICA, basic authentication stays off. Snapshot returns a TAgentSettings
// holding the same proxy and the executable's file version.
TEST_F(SettingsTest, ProxyLoadedUnderTheSettings) {
    Put("[PROXY]\nSERVIDOR=10.1.1.1\nPORTA=3128\n");
    TdmControleSettings c(dir.string() + "/", "vantor-agent");
    c.LoadProxySettings();
    THttpClient http;
    c.ApplyProxy(http);
    EXPECT_EQ(http.Proxy.Server, "10.1.1.1");
    EXPECT_EQ(http.Proxy.Port, 3128);
    EXPECT_FALSE(http.Proxy.BasicAuthentication);
    TAgentSettings snap = c.Snapshot();
    EXPECT_EQ(snap.Proxy.Server, "10.1.1.1");
    EXPECT_EQ(snap.Version, GetExeFileVersion());
}

}  // namespace

namespace {

// What makes "vantor.ini" unusable, in the words the start-up shows; a
// missing file is a first start and is usable.
TEST_F(SettingsTest, SettingsFileProblems) {
    // The fixture creates the directory but not the file, so this call checks the missing-file
    // case.
    EXPECT_EQ(SettingsFileProblem(TIniFile(file)), "");
    // The rows show that a leading UTF-8 byte-order mark and a lower-case section are accepted,
    // and that blank-only text counts as empty. Keys under another section or before any section
    // count as a missing [VANTOR], and a UTF-16 file is named as such. The UTF-16 text needs its
    // explicit length of 18 because it holds NUL bytes.
    struct Case {
        const char* name;
        std::string text;
        const char* problem;   // the start of it
    } cases[] = {
        {"settings", "[VANTOR]\r\nCHAVE_ACESSO=k\r\n", ""},
        {"lower-case section", "[vantor]\r\n", ""},
        {"Notepad's UTF-8", "\xEF\xBB\xBF[VANTOR]\r\nCHAVE_ACESSO=k\r\n", ""},
        {"empty", "", "está vazio"},
        {"blank lines", "\r\n\r\n", "está vazio"},
        {"another section only", "[PROXY]\r\nSERVIDOR=x\r\nCHAVE_ACESSO=k\r\n", "não tem a seção [VANTOR]"},
        {"keys without a section", "CHAVE_ACESSO=k\r\n", "não tem a seção [VANTOR]"},
        {"cut before the section", "; configura", "não tem a seção [VANTOR]"},
        {"UTF-16", std::string("\xFF\xFE[\0V\0A\0N\0T\0O\0R\0]\0", 18), "foi salvo em Unicode (UTF-16)"},
    };
    for (const Case& c : cases) {
        Put(c.text);
        const std::string problem = SettingsFileProblem(TIniFile(file));
        // Only the start of the message is compared. The next check stops an empty expected start
        // from matching a non-empty message.
        EXPECT_EQ(problem.substr(0, std::strlen(c.problem)), c.problem) << c.name << ": " << problem;
        EXPECT_EQ(problem.empty(), *c.problem == '\0') << c.name;
    }
    fs::remove(file);
    // A directory in the file's place and a dangling symbolic link each get their own message; the
    // link message quotes the missing target path.
    fs::create_directory(file);
    EXPECT_EQ(SettingsFileProblem(TIniFile(file)), "é uma pasta, não um arquivo");
    fs::remove(file);
    fs::create_symlink(dir / "rede" / "vantor.ini", file);
    EXPECT_EQ(SettingsFileProblem(TIniFile(file)), "é um link para \"" + (dir / "rede" / "vantor.ini").string() + "\", que não existe");

    // Grown by mistake (a log sent into it).
    fs::remove(file);
    Put("[VANTOR]\r\nCHAVE_ACESSO=k\r\n");
    // One byte over MaxSettingsFileSize is refused, with the size shown as 4 MB, while exactly the
    // limit is accepted.
    fs::resize_file(file, MaxSettingsFileSize + 1);
    EXPECT_EQ(SettingsFileProblem(TIniFile(file)), "tem 4 MB, grande demais para um arquivo de configurações");
    fs::resize_file(file, MaxSettingsFileSize);
    EXPECT_EQ(SettingsFileProblem(TIniFile(file)), "");

    // Left by another account, readable by it only.
    fs::remove(file);
    Put("[VANTOR]\r\n");
    // As root, the file is mode 0600 and the child switches its file-system uid to 65534 so the
    // read is denied. For any other user, mode 0 already denies the owner. The check runs in a
    // forked child so the uid change stays out of the test process, and _exit carries the result
    // back as the exit code.
    chmod(file.c_str(), geteuid() == 0 ? 0600 : 0);
    chmod(dir.c_str(), 0755);
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0) setfsuid(65534);
        _exit(SettingsFileProblem(TIniFile(file)) == "não pode ser lido: falta permissão de leitura" ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    fs::remove(file);
    Put("");
    // Only a differently cased name exists, and the message tells the user to rename it to the
    // exact name.
    fs::rename(file, dir / "Vantor.INI");   // copied from Windows
    EXPECT_EQ(SettingsFileProblem(TIniFile(file)),
              "não existe, mas a pasta tem \"Vantor.INI\": renomeie-o para \"vantor.ini\"");

    // SettingsFileMessage starts the full message with the quoted path, followed by the problem
    // text and a period.
    EXPECT_EQ(SettingsFileMessage("/opt/vantor/vantor.ini", "está vazio")
                  .find("O arquivo de configurações \"/opt/vantor/vantor.ini\" está vazio."),
              0u);
}

// The local server refused SYSDBA's login: the message names the file and
// the key the password came from, and what is missing.
TEST_F(SettingsTest, RefusedLocalLoginNamesTheFileAndTheKey) {
    const std::string f = "\"" + file + "\"";
    const struct {
        const char* name;
        const char* text;   // nullptr: no file
        std::string message;
    } cases[] = {
        {"no file", nullptr,
         "O Firebird local recusou o usuário SYSDBA com a senha padrão: o arquivo de configurações " + f +
             " não existe. Crie-o com a seção [VANTOR] e nela a chave SENHA_PADRAO_FB com a senha do SYSDBA do "
             "Firebird local, e abra o programa de novo."},
        {"no key", "[VANTOR]\r\nPORT_LOCALHOST_FB=3050\r\n",
         "O Firebird local recusou o usuário SYSDBA com a senha padrão: o arquivo de configurações " + f +
             " não tem a chave SENHA_PADRAO_FB. Escreva nela a senha do SYSDBA do Firebird local e abra o programa "
             "de novo."},
        {"empty key", "[VANTOR]\r\nSENHA_PADRAO_FB=\r\n",
         "O Firebird local recusou o usuário SYSDBA com a senha padrão: o arquivo de configurações " + f +
             " tem a chave SENHA_PADRAO_FB vazia. Escreva nela a senha do SYSDBA do Firebird local e abra o "
             "programa de novo."},
        {"key", "[VANTOR]\r\nSENHA_PADRAO_FB=errada\r\n",
         "O Firebird local recusou o usuário SYSDBA com a senha da chave SENHA_PADRAO_FB do arquivo de "
         "configurações " + f + ". Corrija-a e abra o programa de novo."},
        {"local password", "[VANTOR]\r\nSENHA_PADRAO_FB=certa\r\nPASS_LOCALHOST_FB=local\r\n",
         "O Firebird local recusou o usuário SYSDBA com a senha tirada da chave PASS_LOCALHOST_FB do arquivo de "
         "configurações " + f + ". Corrija-a e abra o programa de novo."},
    };
    // The file is removed before each row, so a nullptr text leaves no file. The expected messages
    // tell apart a missing file, a missing key, an empty key, a wrong SENHA_PADRAO_FB, and a
    // password taken from PASS_LOCALHOST_FB whenever that key is set.
    for (const auto& c : cases) {
        fs::remove(file);
        if (c.text) Put(c.text);
        EXPECT_EQ(LocalLoginRefusedMessage(TIniFile(file)), c.message) << c.name;
    }
}

// FOLDER_COUNT counts the folders, empty ones between them too, but a count
// past the last folder key adds nothing: a count typed wrong does not make
// the program take (and the start-up loop over) millions of folders.
TEST_F(SettingsTest, FolderCountStopsAtTheLastFolderKey) {
    // From the rows: non-numbers and negatives give 0, a count below the number of keys wins, and
    // a gap counts. Lower-case key names count, and an over-large count is cut at the highest
    // FOLDER_INDEX key found. SUBFOLDER keys and index keys written with a leading zero or a sign
    // are not folder keys.
    struct Case {
        const char* name;
        std::string keys;
        int count;
    } cases[] = {
        {"missing", "", 0},
        {"not a number", "FOLDER_COUNT=x\r\nFOLDER_INDEX_0=/a\r\n", 0},
        {"negative", "FOLDER_COUNT=-3\r\nFOLDER_INDEX_0=/a\r\n", 0},
        {"as many as keys", "FOLDER_COUNT=2\r\nFOLDER_INDEX_0=/a\r\nFOLDER_INDEX_1=/b\r\n", 2},
        {"fewer than keys", "FOLDER_COUNT=1\r\nFOLDER_INDEX_0=/a\r\nFOLDER_INDEX_1=/b\r\n", 1},
        {"a gap is kept", "FOLDER_COUNT=3\r\nFOLDER_INDEX_0=/a\r\nfolder_index_2=/c\r\n", 3},
        {"huge", "FOLDER_COUNT=2147483647\r\nFOLDER_INDEX_0=/a\r\nFOLDER_INDEX_1=/b\r\n", 2},
        {"huge without folders", "FOLDER_COUNT=999999999\r\nSUBFOLDER_INDEX_5=S\r\n", 0},
        {"keys the program never reads", "FOLDER_COUNT=50\r\nFOLDER_INDEX_07=/x\r\nFOLDER_INDEX_+9=/y\r\n", 0},
    };
    for (const Case& c : cases) {
        Put("[VANTOR]\r\n" + c.keys);
        TIniFile ini(file);
        EXPECT_EQ(ReadFolderCount(ini), c.count) << c.name;
        // ReadFolderSettings must produce as many folders as ReadFolderCount reports.
        EXPECT_EQ(ReadFolderSettings(ini, false).Folders.Count(), c.count) << c.name;
    }
}

}  // namespace

namespace {

// The access key ends at a NUL in its value: what follows never reaches the
// token sent to the web service.
TEST_F(SettingsTest, NulEndsTheAccessKey) {
    // The explicit length covers the whole text, including both NUL bytes. USUARIO also ends at
    // its NUL, so junk is dropped.
    Put(std::string("[VANTOR]\r\nCHAVE_ACESSO=KEY123\0\r\nDOCUMENTO=x\r\nUSUARIO=ana\0junk\r\n", 63));
    TAgentSettings s;
    ReadAccountSettings(TIniFile(file), s);
    EXPECT_EQ(s.ChaveAcesso, "KEY123");
    EXPECT_EQ(s.Usuario, "ana");
}

}  // namespace
