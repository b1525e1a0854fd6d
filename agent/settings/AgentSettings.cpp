/*
 * Checks, reads and writes the agent's INI settings, and builds and sends the request for an
 * access key. SettingsFileProblem decides whether the file may be used at all, and the two message
 * builders turn its answer into user-facing text. Each reader takes one group of keys, falls back
 * to a default or a clamp on bad values, and either returns the result or fills a TAgentSettings
 * in place. The writers put the same keys back in the formats the readers expect. ServiceBaseUrl
 * normalises URL_SERVICO for the endpoint builders. The token path runs RequestAccessKey, then
 * ApplyProxy, then the HTTP post, then AccessKeyFromReply.
 */
#include "settings/AgentSettings.h"

#include "KivTypes.h"
#include "http/HttpClient.h"
#include "http/MultipartForm.h"
#include "ini/IniFile.h"
#include "localdb/dmFireBird.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Fills the "%s" of a key pattern with n, so FOLDER_INDEX_%s with 3 gives FOLDER_INDEX_3.
std::string Indexed(const char* pattern, int n) { return Format(pattern, {IntToStr(n)}); }

}  // namespace

std::string SettingsFileProblem(const TIniFile& ini) {
    // Every key read loads the whole file: one that grew by mistake (a log
    // sent into it) is refused before it is read at all.
    std::error_code ec;
    // Anything that is not a regular file counts as size 0 here, and the state switch reports it
    // instead; a failed size query sets ec and skips the size test.
    const uintmax_t size = fs::is_regular_file(ini.FileName(), ec) ? fs::file_size(ini.FileName(), ec) : 0;
    if (!ec && size > MaxSettingsFileSize)
        return "tem " + IntToStr(static_cast<int>(size >> 20)) + " MB, grande demais para um arquivo de configurações";
    const TIniFileStatus s = ini.Status();
    switch (s.State) {
    case TIniFileState::Missing: {
        // Copied from Windows, where names ignore case, the file may be
        // "VANTOR.INI": read nothing rather than start over beside it.
        const fs::path path(ini.FileName());
        std::error_code listError;
        // With no folder part in the name, the working folder "." is listed. A listing error ends
        // the search, and the missing file is then accepted.
        for (fs::directory_iterator it(path.parent_path().empty() ? fs::path(".") : path.parent_path(), listError), end;
             !listError && it != end; it.increment(listError)) {
            const std::string name = it->path().filename().string();
            // The exact name is skipped, so only a different spelling that matches when case is
            // ignored counts.
            if (name != path.filename().string() && UpperCase(name) == UpperCase(path.filename().string()))
                return "não existe, mas a pasta tem \"" + Utf8OrAnsiToAnsi(name) +
                       "\": renomeie-o para \"" + path.filename().string() + "\"";
        }
        return "";
    }
    case TIniFileState::Ready:
        return ini.SectionExists(IniKeys::Vantor) ? "" : "não tem a seção [VANTOR]";
    case TIniFileState::Empty:
        return "está vazio";
    case TIniFileState::Utf16:
        return "foi salvo em Unicode (UTF-16); salve-o de novo com a codificação ANSI";
    case TIniFileState::NotAFile:
        return s.Error == EISDIR ? "é uma pasta, não um arquivo" : "não é um arquivo comum";
    case TIniFileState::BrokenLink:
        return "é um link para \"" + Utf8OrAnsiToAnsi(s.Target) + "\", que não existe";
    case TIniFileState::Unreadable:
        if (s.Error == EACCES || s.Error == EPERM) return "não pode ser lido: falta permissão de leitura";
        return "não pode ser lido (" + std::string(std::strerror(s.Error)) + ")";
    }
    // Reached only when State holds a value outside the listed cases.
    return "";
}

std::string SettingsFileMessage(const std::string& fileName, const std::string& problem) {
    return "O arquivo de configurações \"" + Utf8OrAnsiToAnsi(fileName) + "\" " + problem +
           ". Nenhuma configuração foi lida e nada será gravado nele: corrija-o e abra o programa de novo.";
}

std::string SettingsFileNote(const std::string& fileName) {
    return "Configurações não lidas de \"" + Utf8OrAnsiToAnsi(fileName) +
           "\": nada será gravado nele. Corrija-o e abra o programa de novo.";
}

std::string LocalLoginRefusedMessage(const TIniFile& ini) {
    const std::string file = "\"" + Utf8OrAnsiToAnsi(ini.FileName()) + "\"";
    const std::string refused = "O Firebird local recusou o usuário SYSDBA com a senha ";
    const std::string write = std::string("Escreva nela a senha do SYSDBA do Firebird local e abra o programa de novo.");
    const std::string key = IniKeys::SenhaPadraoFb;
    // The checks follow where the refused password came from: no file at all; then a configured
    // PASS_LOCALHOST_FB, which takes precedence; then SENHA_PADRAO_FB absent, blank or set.
    if (ini.Status().State == TIniFileState::Missing)
        return refused + "padrão: o arquivo de configurações " + file + " não existe. Crie-o com a seção [VANTOR] e " +
               "nela a chave " + key + " com a senha do SYSDBA do Firebird local, e abra o programa de novo.";
    if (!ini.ReadString(IniKeys::Vantor, IniKeys::PassLocalhostFb).empty())
        return refused + "tirada da chave " + IniKeys::PassLocalhostFb + " do arquivo de configurações " + file +
               ". Corrija-a e abra o programa de novo.";
    if (!ini.ValueExists(IniKeys::Vantor, key))
        return refused + "padrão: o arquivo de configurações " + file + " não tem a chave " + key + ". " + write;
    if (ini.ReadString(IniKeys::Vantor, key).empty())
        return refused + "padrão: o arquivo de configurações " + file + " tem a chave " + key + " vazia. " + write;
    return refused + "da chave " + key + " do arquivo de configurações " + file +
           ". Corrija-a e abra o programa de novo.";
}

int ReadFolderCount(const TIniFile& ini) {
    const int count = ini.ReadInteger(IniKeys::Vantor, IniKeys::FolderCount, -1);
    if (count <= 0) return 0;
    // Copy and Pos count from 1, so this takes the text before "%s", which is "FOLDER_INDEX_".
    const std::string prefix = Copy(IniKeys::FolderIndex, 1, Pos("%s", IniKeys::FolderIndex) - 1);
    int last = -1;
    for (const std::string& key : ini.ReadSection(IniKeys::Vantor)) {
        // Keeps only keys that start with the prefix, ignoring case, and have 1 to 10 characters
        // after it.
        if (key.size() <= prefix.size() || key.size() > prefix.size() + 10 ||
            UpperCase(key.substr(0, prefix.size())) != prefix)
            continue;
        const std::string digits = key.substr(prefix.size());
        const int n = StrToIntDef(digits, -1);
        // The digits must print back unchanged, so "07" or "+7" is ignored, because
        // ReadFolderSettings reads "FOLDER_INDEX_7". Example: FOLDER_COUNT=1000000 with keys 0..2
        // gives last=2 and a result of 3.
        if (n > last && IntToStr(n) == digits) last = n;   // the key the program reads for n
    }
    // With no matching key, last stays -1 and the result is 0. With count 5 and only keys 0 and 7,
    // the result is 5, and the missing 1..4 read as empty.
    return std::min(count, last + 1);
}

TFolderSettings ReadFolderSettings(const TIniFile& ini, bool withCaptureAndReturn) {
    TFolderSettings f;
    const int count = ReadFolderCount(ini);
    // Gaps between the indexes give empty entries, so positions still match n.
    for (int n = 0; n < count; ++n) f.Folders.Add(ini.ReadString(IniKeys::Vantor, Indexed(IniKeys::FolderIndex, n)));
    if (withCaptureAndReturn) {
        f.PastaCaptura = ini.ReadString(IniKeys::Vantor, IniKeys::PastaCaptura);
        f.PastaRetorno = ini.ReadString(IniKeys::Vantor, IniKeys::PastaRetorno);
    }
    return f;
}

std::string ReadLocalFbPort(const TIniFile& ini) {
    return IntToStr(ini.ReadInteger(IniKeys::Vantor, IniKeys::PortLocalhostFb, 3050));
}

void ReadFirebirdPasswords(const TIniFile& ini, TAgentSettings& s) {
    // A key that is present but blank is treated as missing. Both values are settled before they
    // are passed to the derivation on the next lines.
    s.DefaultFbPassword = ini.ReadString(IniKeys::Vantor, IniKeys::SenhaPadraoFb, DefaultLocalFbPassword);
    if (s.DefaultFbPassword.empty()) s.DefaultFbPassword = DefaultLocalFbPassword;
    s.FbPasswordSeed = ini.ReadString(IniKeys::Vantor, IniKeys::SementeSenhaFb, DefaultLocalFbPasswordSeed);
    if (s.FbPasswordSeed.empty()) s.FbPasswordSeed = DefaultLocalFbPasswordSeed;
    s.LocalFbPassword = DeriveLocalFbPassword(ini.ReadString(IniKeys::Vantor, IniKeys::PassLocalhostFb),
                                              s.DefaultFbPassword, s.FbPasswordSeed);
}

int ReadFolderLimitCount(const TIniFile& ini) {
    int n = ini.ReadInteger(IniKeys::Vantor, IniKeys::FolderLimitCount, 2);
    // Values such as 0 or 11 fall back to 2.
    return (n < 1 || n > 10) ? 2 : n;
}

TProxySettings ReadProxySettings(const TIniFile& ini) {
    TProxySettings p;
    // The comparison is case-sensitive, so "sim" leaves basic authentication off.
    p.BasicAuthentication = ini.ReadString(IniKeys::Proxy, IniKeys::ProxyBasicAuth) == "SIM";
    p.Server = ini.ReadString(IniKeys::Proxy, IniKeys::ProxyServer);
    p.Port = ini.ReadInteger(IniKeys::Proxy, IniKeys::ProxyPort, 0);
    p.User = ini.ReadString(IniKeys::Proxy, IniKeys::ProxyUser);
    p.Password = ini.ReadString(IniKeys::Proxy, IniKeys::ProxyPassword);
    return p;
}

void ReadAccountSettings(const TIniFile& ini, TAgentSettings& s) {
    s.ChaveAcesso = ini.ReadString(IniKeys::Vantor, IniKeys::ChaveAcesso);
    // Without an access key, Documento and Usuario keep whatever s already held; they are not
    // cleared.
    if (!s.ChaveAcesso.empty()) {
        s.Documento = ini.ReadString(IniKeys::Vantor, IniKeys::Documento);
        s.Usuario = ini.ReadString(IniKeys::Vantor, IniKeys::Usuario);
    }
}

void ReadSyncSettings(const TIniFile& ini, TAgentSettings& s) {
    // Only an exact "S" turns a switch on; "N", "s" or a missing key leave it off.
    s.SincronizaCliente = ini.ReadString(IniKeys::Vantor, IniKeys::SincronizaCliente) == "S";
    s.SincronizaObrigacao = ini.ReadString(IniKeys::Vantor, IniKeys::SincronizaObrigacao) == "S";
    s.SincronizaImposto = ini.ReadString(IniKeys::Vantor, IniKeys::SincronizaImposto) == "S";
    TDateTime d = 0;
    // A date that cannot be parsed gives 0, the same as an unset date.
    s.ImpostoDesde = TryStrToDate(ini.ReadString(IniKeys::Vantor, IniKeys::SincronizaImpostoDesde), d) ? d : 0;
}

bool ReadDebugSwitch(const TIniFile& ini) { return ini.ReadString(IniKeys::Vantor, IniKeys::Debug) == "ATIVO"; }

bool ReadLumetraSwitch(const TIniFile& ini) { return ini.ReadString(IniKeys::Vantor, IniKeys::Lumetra) == "ATIVO"; }

int ReadOcrTimeLimit(const TIniFile& ini) {
    const int n = ini.ReadInteger(IniKeys::Vantor, IniKeys::TempoLimiteOcr, DefaultOcrTimeLimitSeconds);
    // For example, 0 or 7200 falls back to 60.
    return (n < 1 || n > MaxOcrTimeLimitSeconds) ? DefaultOcrTimeLimitSeconds : n;
}

int ReadOcrMemoryLimit(const TIniFile& ini) {
    const int n = ini.ReadInteger(IniKeys::Vantor, IniKeys::MemoriaLimiteOcr, DefaultOcrMemoryLimitMb);
    // For example, 128 falls back to 1024.
    return (n < MinOcrMemoryLimitMb || n > MaxOcrMemoryLimitMb) ? DefaultOcrMemoryLimitMb : n;
}

bool CheckOcrMarkerFile(TIniFile& ini, const std::string& currentFolder) {
    std::error_code ec;
    // If the existence check itself fails, ec is set and nothing is written.
    if (!std::filesystem::exists(std::filesystem::path(currentFolder) / IniKeys::OcrMarkerFile, ec)) return false;
    // Any existing value, even one other than "ATIVO", is left as it is, so the marker only
    // switches LUMETRA on while it is unset.
    if (!ini.ReadString(IniKeys::Vantor, IniKeys::Lumetra).empty()) return false;
    ini.WriteString(IniKeys::Vantor, IniKeys::Lumetra, "ATIVO");
    return true;
}

std::string ProductConnectionIniPath(const std::string& productFolder) {
    std::string folder = productFolder;
    // A "/" is appended only when missing. An empty folder gives a bare "connection.ini", resolved
    // against the working folder.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + IniKeys::ConnectionIni;
}

std::string ReadProductDatabaseName(const std::string& productFolder) {
    return TIniFile(ProductConnectionIniPath(productFolder)).ReadString(IniKeys::Connection, IniKeys::DatabaseName);
}

void WriteFolderSettings(TIniFile& ini, const TStringList& folders, const std::string& pastaCaptura,
                         const std::string& pastaRetorno) {
    // FOLDER_INDEX keys from an earlier, longer list stay in the file, but the new FOLDER_COUNT
    // keeps ReadFolderCount from reaching them.
    ini.WriteInteger(IniKeys::Vantor, IniKeys::FolderCount, folders.Count());
    for (int n = 0; n < folders.Count(); ++n) {
        ini.WriteString(IniKeys::Vantor, Indexed(IniKeys::FolderIndex, n), folders[n]);
        ini.WriteString(IniKeys::Vantor, Indexed(IniKeys::SubfolderIndex, n), "S");
    }
    ini.WriteString(IniKeys::Vantor, IniKeys::PastaCaptura, pastaCaptura);
    ini.WriteString(IniKeys::Vantor, IniKeys::PastaRetorno, pastaRetorno);
}

void WriteAccountSettings(TIniFile& ini, const std::string& chave, const std::string& documento,
                          const std::string& usuario) {
    ini.WriteString(IniKeys::Vantor, IniKeys::ChaveAcesso, chave);
    ini.WriteString(IniKeys::Vantor, IniKeys::Documento, documento);
    ini.WriteString(IniKeys::Vantor, IniKeys::Usuario, usuario);
}

void WriteSyncSettings(TIniFile& ini, bool cliente, bool obrigacao, bool imposto, const std::string& desdeText) {
    ini.WriteString(IniKeys::Vantor, IniKeys::SincronizaCliente, cliente ? "S" : "N");
    ini.WriteString(IniKeys::Vantor, IniKeys::SincronizaObrigacao, obrigacao ? "S" : "N");
    ini.WriteString(IniKeys::Vantor, IniKeys::SincronizaImposto, imposto ? "S" : "N");
    // The date is stored as typed; ReadSyncSettings reads an unparsable value as 0.
    ini.WriteString(IniKeys::Vantor, IniKeys::SincronizaImpostoDesde, desdeText);
}

void WriteLocalFirebirdSettings(TIniFile& ini, const std::string& productFolder, const std::string& port) {
    ini.WriteString(IniKeys::Vantor, IniKeys::LocalIni, productFolder);
    ini.WriteString(IniKeys::Vantor, IniKeys::PortLocalhostFb, port);
}

std::string ServiceBaseUrl(std::string_view urlServico) {
    std::string url = Trim(urlServico);
    std::string scheme = "https";
    size_t sep = url.find("://");
    if (sep != std::string::npos) {
        scheme = LowerCase(url.substr(0, sep));
        url.erase(0, sep + 3);
    }
    while (!url.empty() && url.back() == '/') url.pop_back();
    if (scheme != "http" && scheme != "https")
        throw EKivException("Endereço do serviço (URL_SERVICO) inválido: " + Trim(urlServico));
    if (url.empty() || url[0] == '/')
        throw EKivException("Endereço do serviço (URL_SERVICO) não configurado.");
    return scheme + "://" + url;
}

std::string GatewayUrl(std::string_view urlServico) { return ServiceBaseUrl(urlServico) + "/ws/ws/gateway"; }

std::string TokenUrl(std::string_view urlServico) { return ServiceBaseUrl(urlServico) + "/ws/ws/token"; }

void ApplyProxy(const TProxySettings& proxy, THttpClient& http) {
    // An empty server leaves the client's proxy as it was; it does not clear a proxy set earlier.
    if (proxy.Server.empty()) return;
    http.Proxy.BasicAuthentication = proxy.BasicAuthentication;
    http.Proxy.Server = proxy.Server;
    http.Proxy.Port = proxy.Port;
    http.Proxy.Username = proxy.User;
    http.Proxy.Password = proxy.Password;
}

std::string AccessKeyFromReply(std::string_view reply) {
    if (Pos("RETURN:USUARIO_INEXISTENTE", reply) > 0) return {};
    int at = Pos("RETURN:", reply);
    if (at == 0) return {};
    // Pos counts from 1, so at-1 is the 0-based start and 7 skips "RETURN:". For "OK RETURN: abc",
    // at=4 and the key is "abc".
    std::string key = Trim(reply.substr(static_cast<size_t>(at - 1) + 7));
    // Control characters that survive trimming, such as an embedded CR, make the whole key empty.
    for (char c : key)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return {};
    return key;
}

void ConfigureTokenClient(THttpClient& http) {
    http.UserAgent = "Mozilla/3.0 (compatible; Indy Library)";
    http.Accept = "text/html, */*";
}

std::string RequestAccessKey(const TAgentSettings& settings, THttpClient& http, const std::string& documento,
                             const std::string& usuario, const std::string& senha) {
    TMultipartForm form;
    form.AddFormField("MAX_FILE_SIZE", "67108864");
    form.AddFormField("VERSION_VANTOR_DESKTOP", settings.Version);
    form.AddFormField("DOCUMENTO", documento);
    form.AddFormField("USUARIO", usuario);
    form.AddFormField("SENHA", senha);
    // The form is closed after its last field and before its content type and body are taken for
    // the post.
    form.Close();
    // The proxy is applied to the given client on every request.
    ApplyProxy(settings.Proxy, http);
    return AccessKeyFromReply(http.Post(TokenUrl(settings.ServiceUrl), form.ContentType(), form.Body()));
}

std::string RequestAccessKey(const TAgentSettings& settings, const std::string& documento, const std::string& usuario,
                             const std::string& senha) {
    // A fresh client per call, so this request's proxy and headers do not carry over to any other
    // client.
    THttpClient http;
    ConfigureTokenClient(http);
    return RequestAccessKey(settings, http, documento, usuario, senha);
}
