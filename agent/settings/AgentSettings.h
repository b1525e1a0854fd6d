#pragma once
// The agent's settings: the keys of "vantor.ini" (sections "VANTOR" and
// "PROXY") with their formats and defaults, the fields they fill, the
// proxy, the web service's address and the access-key request.
//
// TAgentSettings is a plain copyable record: the scheduler keeps the live
// one and hands each worker a copy taken when its task starts. The readers
// and writers below take the INI file; the caller holds the INI lock.
#include "KivDate.h"
#include "KivText.h"
#include "localdb/dmFireBird.h"

#include <cstdint>
#include <string>
#include <string_view>

class TIniFile;
class THttpClient;

namespace IniKeys {
inline constexpr char Vantor[] = "VANTOR";
inline constexpr char FolderCount[] = "FOLDER_COUNT";
inline constexpr char FolderIndex[] = "FOLDER_INDEX_%s";
inline constexpr char SubfolderIndex[] = "SUBFOLDER_INDEX_%s";
inline constexpr char PastaCaptura[] = "PASTA_CAPTURA";
inline constexpr char PastaRetorno[] = "PASTA_RETORNO";
inline constexpr char LocalIni[] = "LOCAL_INI";
inline constexpr char PortLocalhostFb[] = "PORT_LOCALHOST_FB";
inline constexpr char PassLocalhostFb[] = "PASS_LOCALHOST_FB";
inline constexpr char ChaveAcesso[] = "CHAVE_ACESSO";
inline constexpr char Documento[] = "DOCUMENTO";
inline constexpr char Usuario[] = "USUARIO";
inline constexpr char SincronizaCliente[] = "SINCRONIZA_CLIENTE";
inline constexpr char SincronizaObrigacao[] = "SINCRONIZA_OBRIGACAO";
inline constexpr char SincronizaImposto[] = "SINCRONIZA_IMPOSTO";
inline constexpr char SincronizaImpostoDesde[] = "SINCRONIZA_IMPOSTO_DESDE";
inline constexpr char FolderLimitCount[] = "FOLDER_LIMIT_COUNT";
inline constexpr char TempoLimiteOcr[] = "TEMPO_LIMITE_OCR";   // never written by the program
inline constexpr char MemoriaLimiteOcr[] = "MEMORIA_LIMITE_OCR";   // never written by the program
inline constexpr char Lumetra[] = "LUMETRA";
inline constexpr char Debug[] = "DEBUG";
inline constexpr char GDrive[] = "GDRIVE";
inline constexpr char UrlServico[] = "URL_SERVICO";   // never written by the program
// SYSDBA's password on the local server and the other products' server when
// no local password is configured, and the text put in front of a configured
// password before it is fingerprinted. Never written by the program.
inline constexpr char SenhaPadraoFb[] = "SENHA_PADRAO_FB";
inline constexpr char SementeSenhaFb[] = "SEMENTE_SENHA_FB";

inline constexpr char Proxy[] = "PROXY";
inline constexpr char ProxyBasicAuth[] = "AUTENTICACAO_BASICA";
inline constexpr char ProxyServer[] = "SERVIDOR";
inline constexpr char ProxyPort[] = "PORTA";
inline constexpr char ProxyUser[] = "USUARIO";
inline constexpr char ProxyPassword[] = "SENHA";

// "connection.ini" of the other products.
inline constexpr char ConnectionIni[] = "connection.ini";
inline constexpr char Connection[] = "CONNECTION";
inline constexpr char DatabaseName[] = "DATABASENAME";

// Marker file looked for in the current working folder.
inline constexpr char OcrMarkerFile[] = "HomologacaoOcrGoogle.txt";
}  // namespace IniKeys

// Seconds the OCR reading of one page may take (a run and its turned retry
// together) before the run is killed and the page gives no text: a normal
// page takes a few seconds, a damaged scan may keep an OCR program busy for
// minutes.
inline constexpr int DefaultOcrTimeLimitSeconds = 60;
inline constexpr int MaxOcrTimeLimitSeconds = 3600;
// Megabytes of address space each OCR program run may take; a run that needs
// more ends and its page gives no text. An A4 page takes some 150, an A0
// page some 950; a page drawn huge would take gigabytes, and documents are
// recognised one per core at once.
inline constexpr int DefaultOcrMemoryLimitMb = 1024;
inline constexpr int MinOcrMemoryLimitMb = 256;
inline constexpr int MaxOcrMemoryLimitMb = 65536;

struct TProxySettings {
    bool BasicAuthentication = false;   // AUTENTICACAO_BASICA = "SIM"
    int Port = 0;                       // PORTA; not a number = 0
    std::string Server;                 // SERVIDOR; empty = no proxy
    std::string User;                   // USUARIO
    std::string Password;               // SENHA
};

struct TAgentSettings {
    std::string ProductDatabasePath;    // the other products' database, once it was connected
    std::string Version;                // the program's file version
    std::string Documento;              // DOCUMENTO
    std::string Usuario;                // USUARIO
    std::string ChaveAcesso;            // CHAVE_ACESSO
    bool Debug = false;                 // DEBUG = "ATIVO"
    bool HasModule9 = false;            // the product database holds module 9 (protocols)
    bool HasModule8 = false;            // it holds module 8 (accounting)
    bool SincronizaCliente = false;
    bool SincronizaObrigacao = false;
    bool SincronizaImposto = false;
    TDateTime ImpostoDesde = 0;         // SINCRONIZA_IMPOSTO_DESDE
    int FolderLimitCount = 2;           // FOLDER_LIMIT_COUNT, 1..10
    std::string LocalFbPort = "3050";   // PORT_LOCALHOST_FB
    TStringList Folders;                // FOLDER_COUNT and FOLDER_INDEX_n
    std::string PastaCaptura;
    std::string PastaRetorno;
    TProxySettings Proxy;
    std::string LocalFbPassword;        // derived from PASS_LOCALHOST_FB
    std::string DefaultFbPassword = DefaultLocalFbPassword;       // SENHA_PADRAO_FB
    std::string FbPasswordSeed = DefaultLocalFbPasswordSeed;      // SEMENTE_SENHA_FB
    bool UseLumetra = false;            // LUMETRA = "ATIVO"
    int TempoLimiteOcr = DefaultOcrTimeLimitSeconds;   // TEMPO_LIMITE_OCR, seconds per page read by OCR
    int MemoriaLimiteOcr = DefaultOcrMemoryLimitMb;     // MEMORIA_LIMITE_OCR, megabytes per OCR program run
    std::string GDrive;                 // GDRIVE
    std::string ServiceUrl;             // URL_SERVICO
};

// ---- The file itself ----
// Why "vantor.ini" cannot be used, as a sentence's end ("está vazio", "não
// tem a seção [VANTOR]", ...); empty when it can. A missing file can (a
// first start: every key has its default and the exit writes the file),
// unless the folder holds it under another case ("VANTOR.INI", copied from
// Windows); an empty one, one without section VANTOR, one saved as UTF-16,
// a folder, a link to nothing, a file that cannot be read and one over
// MaxSettingsFileSize cannot.
std::string SettingsFileProblem(const TIniFile& ini);
inline constexpr uintmax_t MaxSettingsFileSize = 4u << 20;
// The start-up's message box and log text for that problem, naming the file.
std::string SettingsFileMessage(const std::string& fileName, const std::string& problem);
// The settings window's note while it runs on such a file.
std::string SettingsFileNote(const std::string& fileName);
// The start-up's message when the local Firebird server refused SYSDBA's
// login: which file and which key the password came from (SENHA_PADRAO_FB,
// or PASS_LOCALHOST_FB when a local password is configured), and whether
// the file or the key is missing.
std::string LocalLoginRefusedMessage(const TIniFile& ini);
inline constexpr char SettingsFileCaption[] = "Arquivo de Configurações";

// ---- Readers ----
// FOLDER_COUNT (missing, not a number or below 0 = 0), but never past the
// last FOLDER_INDEX_n of the section: a count typed wrong must not make the
// program take millions of empty folders.
int ReadFolderCount(const TIniFile& ini);
struct TFolderSettings {
    TStringList Folders;      // FOLDER_INDEX_0 .. count-1, empty values too
    std::string PastaCaptura;
    std::string PastaRetorno;
};
// ReadFolderCount() folders (empty values too); the capture and return
// folders only when withCaptureAndReturn.
TFolderSettings ReadFolderSettings(const TIniFile& ini, bool withCaptureAndReturn);
std::string ReadLocalFbPort(const TIniFile& ini);        // not a number = "3050"
// SENHA_PADRAO_FB and SEMENTE_SENHA_FB (empty = the built-in defaults), then
// LocalFbPassword derived from PASS_LOCALHOST_FB.
void ReadFirebirdPasswords(const TIniFile& ini, TAgentSettings& s);
int ReadFolderLimitCount(const TIniFile& ini);           // missing, not a number or outside 1..10 = 2
TProxySettings ReadProxySettings(const TIniFile& ini);
// CHAVE_ACESSO; DOCUMENTO and USUARIO only when the key is not empty.
void ReadAccountSettings(const TIniFile& ini, TAgentSettings& s);
// The three switches ("S" = on) and the start date (dd/mm/yyyy; 0 when unreadable).
void ReadSyncSettings(const TIniFile& ini, TAgentSettings& s);
bool ReadDebugSwitch(const TIniFile& ini);
bool ReadLumetraSwitch(const TIniFile& ini);
// TEMPO_LIMITE_OCR in seconds; missing, not a number or outside 1..3600 = 60.
int ReadOcrTimeLimit(const TIniFile& ini);
// MEMORIA_LIMITE_OCR in megabytes; missing, not a number or outside
// 256..65536 = 1024.
int ReadOcrMemoryLimit(const TIniFile& ini);
// When the marker file exists in currentFolder and LUMETRA is empty, writes
// LUMETRA = "ATIVO" and returns true.
bool CheckOcrMarkerFile(TIniFile& ini, const std::string& currentFolder);
// DATABASENAME of section CONNECTION in folder + "/connection.ini".
std::string ReadProductDatabaseName(const std::string& productFolder);
std::string ProductConnectionIniPath(const std::string& productFolder);

// ---- Writers (the settings window's) ----
void WriteFolderSettings(TIniFile& ini, const TStringList& folders, const std::string& pastaCaptura,
                         const std::string& pastaRetorno);
void WriteAccountSettings(TIniFile& ini, const std::string& chave, const std::string& documento,
                          const std::string& usuario);
// The three switches as "S"/"N" and the start date as typed (dd/mm/yyyy).
void WriteSyncSettings(TIniFile& ini, bool cliente, bool obrigacao, bool imposto, const std::string& desdeText);
// LOCAL_INI and PORT_LOCALHOST_FB.
void WriteLocalFirebirdSettings(TIniFile& ini, const std::string& productFolder, const std::string& port);

// ---- Web service ----
// The base address from URL_SERVICO: a bare host (with optional port and
// path) means https; "http://" and "https://" are taken as written; a
// trailing "/" is dropped. Raises EKivException when it is empty or names
// another scheme.
std::string ServiceBaseUrl(std::string_view urlServico);
std::string GatewayUrl(std::string_view urlServico);   // base + "/ws/ws/gateway"
std::string TokenUrl(std::string_view urlServico);     // base + "/ws/ws/token"

// Copies the proxy into the client when its server is set.
void ApplyProxy(const TProxySettings& proxy, THttpClient& http);

// The access key in a token reply: empty when the reply holds
// "RETURN:USUARIO_INEXISTENTE" or no "RETURN:"; otherwise the text after the
// first "RETURN:", trimmed; a key holding a control character is refused
// (empty), since it would forge lines of the INI file.
std::string AccessKeyFromReply(std::string_view reply);

// Posts the token form (MAX_FILE_SIZE, VERSION_VANTOR_DESKTOP, DOCUMENTO,
// USUARIO, SENHA) to the token endpoint through the proxy and returns the
// key of the reply. HTTP and transport errors propagate; no retry.
std::string RequestAccessKey(const TAgentSettings& settings, THttpClient& http, const std::string& documento,
                             const std::string& usuario, const std::string& senha);
// The same on a client of its own, configured as the scheduler's.
std::string RequestAccessKey(const TAgentSettings& settings, const std::string& documento,
                             const std::string& usuario, const std::string& senha);
// User agent and Accept of the scheduler's client.
void ConfigureTokenClient(THttpClient& http);
