/*
 * Runs a loopback HTTP server for tests: the constructor binds a port chosen by the system, and an
 * accept thread hands each connection to its own worker thread. Each worker reads one request,
 * parses its multipart body, checks the field order against the path's expected list, records the
 * request and answers. The answers, expected lists, handler, recorded requests, worker list and
 * stop flag all share one mutex, and the handler runs outside it. Any parse or field error turns
 * the reply into a 400. The destructor sets the stop flag, wakes stalled workers and joins every
 * thread.
 */
#include "FakeWebService.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// ASCII-only lowercasing, used to compare header names without regard to case; bytes outside A to
// Z, including UTF-8, are left as they are.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Strips spaces and tabs from both ends; a string made only of them gives an empty result, which
// also keeps e - b + 1 from being computed with npos.
std::string TrimBlanks(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The value of a parameter such as name="x" inside a header value.
bool HeaderParam(const std::string& header, const std::string& param, std::string& out) {
    // A hit only counts when the key starts the header or follows a space or ';', so a search for
    // name= skips the tail of filename=: in form-data; filename="a.pdf"; name="f" the first hit
    // has an 'e' before it and is passed over. An unclosed quote gives false.
    std::string key = param + "=\"";
    size_t at = 0;
    while ((at = header.find(key, at)) != std::string::npos) {
        if (at == 0 || header[at - 1] == ' ' || header[at - 1] == ';') {
            size_t start = at + key.size();
            size_t end = header.find('"', start);
            if (end == std::string::npos) return false;
            out = header.substr(start, end - start);
            return true;
        }
        // Moving past the rejected hit keeps the loop from finding it again.
        at += key.size();
    }
    return false;
}

// Splits a multipart body into its parts; returns an error text or "".
std::string ParseMultipart(const std::string& body, const std::string& boundary, std::vector<TFakePart>& parts) {
    if (boundary.empty()) return "sem boundary";
    // A CRLF is put before the body so the first boundary, which has nothing before it, matches
    // the same delimiter as later ones. With boundary B and body --B CRLF header CRLF CRLF x CRLF
    // --B-- CRLF, the prefixed data starts with the delimiter, the part header ends at the blank
    // line, the value is x up to the next delimiter, and pos then reaches -- CRLF at the very end,
    // which returns an empty string.
    const std::string delim = "\r\n--" + boundary;
    std::string data = "\r\n" + body;
    if (data.compare(0, delim.size(), delim) != 0) return "corpo não começa pelo boundary";
    size_t pos = delim.size();
    while (true) {
        // The closing delimiter must be followed by exactly -- and CRLF and nothing else; a final
        // -- without the CRLF fails below as a boundary without CRLF.
        if (data.compare(pos, 4, "--\r\n") == 0) {
            if (pos + 4 != data.size()) return "texto depois do boundary final";
            return "";
        }
        if (data.compare(pos, 2, "\r\n") != 0) return "boundary sem CRLF";
        pos += 2;
        size_t headEnd = data.find("\r\n\r\n", pos);
        if (headEnd == std::string::npos) return "cabeçalho de parte sem fim";
        std::string head = data.substr(pos, headEnd - pos);
        // The value runs up to the next delimiter, so the CRLF before a boundary belongs to the
        // delimiter and not to the value.
        size_t next = data.find(delim, headEnd + 4);
        if (next == std::string::npos) return "parte sem boundary seguinte";
        TFakePart part;
        part.Value = data.substr(headEnd + 4, next - headEnd - 4);
        size_t lineStart = 0;
        bool disposition = false;
        // Walks the header lines; the last one has no CRLF and ends at head.size(), after which
        // lineStart passes the size and the loop stops.
        while (lineStart <= head.size()) {
            size_t lineEnd = head.find("\r\n", lineStart);
            if (lineEnd == std::string::npos) lineEnd = head.size();
            std::string line = head.substr(lineStart, lineEnd - lineStart);
            size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = Lower(line.substr(0, colon));
                std::string value = TrimBlanks(line.substr(colon + 1));
                // Only the disposition and content-type headers are accepted; any other header
                // name rejects the whole body.
                if (name == "content-disposition") {
                    // The disposition must begin with form-data; written exactly so, in lower
                    // case.
                    if (value.compare(0, 10, "form-data;") != 0) return "disposição inválida: " + value;
                    if (!HeaderParam(value, "name", part.Name)) return "parte sem nome";
                    // A part is a file exactly when its disposition carries a filename parameter.
                    part.IsFile = HeaderParam(value, "filename", part.FileName);
                    disposition = true;
                } else if (name == "content-type") {
                    part.ContentType = value;
                } else {
                    return "cabeçalho inesperado: " + line;
                }
            } else if (!line.empty()) {
                return "linha de cabeçalho inválida: " + line;
            }
            lineStart = lineEnd + 2;
        }
        if (!disposition) return "parte sem Content-Disposition";
        // A file part must carry a Content-Type, while text parts may leave it out. Errors return
        // at once, so parts already pushed stay in the vector even when the body is rejected.
        if (part.IsFile && part.ContentType.empty()) return "arquivo sem Content-Type";
        parts.push_back(std::move(part));
        // pos lands right after the delimiter, on either the CRLF before the next part or the
        // closing --.
        pos = next + delim.size();
    }
}

// The leading parts must be non-file fields with the expected names, in order, and every part
// after them must be a file. With expected A, B and parts A, file, B, the loop stops at index 1
// and reports field 2; with parts A alone it reports B as missing. An empty list turns the check
// off.
std::string CheckFields(const std::vector<TFakePart>& parts, const std::vector<std::string>& expected) {
    if (expected.empty()) return "";
    size_t i = 0;
    for (; i < parts.size() && i < expected.size(); ++i)
        if (parts[i].IsFile || parts[i].Name != expected[i])
            return "campo " + std::to_string(i + 1) + " é " + parts[i].Name + ", esperado " + expected[i];
    if (i < expected.size()) return "falta o campo " + expected[i];
    for (; i < parts.size(); ++i)
        if (!parts[i].IsFile) return "campo a mais: " + parts[i].Name;
    return "";
}

// Reason phrase for the status line; a status without its own case gets the word Status.
const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

// Loops until every byte is out, since send may write only part of the data; EINTR retries, and
// any other error or a zero write gives false. MSG_NOSIGNAL turns a peer that has gone away into
// an error return instead of a SIGPIPE.
bool SendAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Both names are lowercased, so Content-Length matches content-length.
bool TFakeRequest::HasHeader(const std::string& name) const {
    for (const auto& h : Headers)
        if (Lower(h.first) == Lower(name)) return true;
    return false;
}

// Returns the first header of that name; a missing header and an empty one both give an empty
// string.
std::string TFakeRequest::Header(const std::string& name) const {
    for (const auto& h : Headers)
        if (Lower(h.first) == Lower(name)) return h.second;
    return {};
}

// File parts are skipped even when their name matches; a missing field gives an empty string.
std::string TFakeRequest::Field(const std::string& name) const {
    for (const TFakePart& p : Parts)
        if (!p.IsFile && p.Name == name) return p.Value;
    return {};
}

std::vector<std::string> TFakeRequest::FieldNames() const {
    std::vector<std::string> names;
    for (const TFakePart& p : Parts) names.push_back(p.Name);
    return names;
}

// The pointers point into Parts and stay valid only while this request exists and Parts is left
// unchanged.
std::vector<const TFakePart*> TFakeRequest::Files() const {
    std::vector<const TFakePart*> files;
    for (const TFakePart& p : Parts)
        if (p.IsFile) files.push_back(&p);
    return files;
}

TFakeReply TFakeReply::Text(std::string body, int status) {
    TFakeReply r;
    r.Status = status;
    r.Body = std::move(body);
    return r;
}

// With fingerprints a and b the body is RETURN:POSITIVE;a;b.
TFakeReply TFakeReply::Positive(const std::vector<std::string>& fingerprints) {
    std::string body = "RETURN:POSITIVE";
    for (const std::string& f : fingerprints) body += ";" + f;
    return Text(body);
}

TFakeReply TFakeReply::Error(int status, std::string body) { return Text(std::move(body), status); }

// Only What is set; Serve waits without sending anything until the destructor wakes it.
TFakeReply TFakeReply::Stall() {
    TFakeReply r;
    r.What = Kind::Stall;
    return r;
}

// Serve sends nothing for this kind and shuts the connection down.
TFakeReply TFakeReply::Close() {
    TFakeReply r;
    r.What = Kind::Close;
    return r;
}

// Built once on the first call and shared after that; its order is the order CheckFields demands.
const std::vector<std::string>& TFakeWebService::GatewayFields() {
    static const std::vector<std::string> names = {"MAX_FILE_SIZE", "VERSION_VANTOR_DESKTOP", "COMPUTER_NAME",
                                                   "DOCUMENTO", "USER", "TOKEN", "MODULO", "DATA", "COUNT"};
    return names;
}

const std::vector<std::string>& TFakeWebService::TokenFields() {
    static const std::vector<std::string> names = {"MAX_FILE_SIZE", "VERSION_VANTOR_DESKTOP", "DOCUMENTO",
                                                   "USUARIO", "SENHA"};
    return names;
}

// The default lists are set before the accept thread starts, so the first request already sees
// them.
TFakeWebService::TFakeWebService() {
    expected_["/ws/ws/gateway"] = GatewayFields();
    expected_["/ws/ws/token"] = TokenFields();
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("fake web service: socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, and getsockname reads the chosen port back into
    // addr.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    // Any failure closes the socket before throwing, because no destructor runs for a constructor
    // that throws.
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 64) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(listenFd_);
        throw std::runtime_error("fake web service: bind/listen");
    }
    port_ = ntohs(addr.sin_port);
    // Started last, once listenFd_ and port_ hold their final values.
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

// Order matters here. The flag is set under the lock so AcceptLoop and Serve see it, stalled
// workers are woken, and the acceptor is joined before workers_ is taken, so no worker can be
// added after the swap.
TFakeWebService::~TFakeWebService() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    acceptor_.join();
    close(listenFd_);
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        workers.swap(workers_);
    }
    // Workers are joined outside the lock, because each one takes mutex_ to check stopping_ and to
    // record its request; joining while holding it would deadlock.
    for (std::thread& t : workers) t.join();
}

std::string TFakeWebService::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

// Replaces any earlier reply for the same path; a request already being served keeps the reply it
// copied.
void TFakeWebService::Answer(const std::string& path, TFakeReply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[path] = std::move(reply);
}

// Replaces the handler. Serve copies it under the lock and calls the copy outside, so a handler
// may call Answer or Requests without deadlock.
void TFakeWebService::Respond(std::function<TFakeReply(const TFakeRequest&)> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
}

// A path kept here, even with an empty list, is also spared the 404 reply in Serve.
void TFakeWebService::ExpectFields(const std::string& path, std::vector<std::string> names) {
    std::lock_guard<std::mutex> lock(mutex_);
    expected_[path] = std::move(names);
}

// Returns a copy, so the snapshot does not change as later requests arrive.
std::vector<TFakeRequest> TFakeWebService::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

size_t TFakeWebService::RequestCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
}

// Finds each quoted key hash in the DATA text and takes the characters between the first pair of
// quotes after the next colon. For DATA holding {"hash":"ab"} and {"hash":"cd"} it gives ab, cd. A
// missing DATA field gives an empty list.
std::vector<std::string> TFakeWebService::HashesInData(const TFakeRequest& request) {
    std::vector<std::string> hashes;
    std::string data = request.Field("DATA");
    const std::string key = "\"hash\"";
    size_t at = 0;
    while ((at = data.find(key, at)) != std::string::npos) {
        at += key.size();
        size_t open = data.find('"', data.find(':', at));
        if (open == std::string::npos) break;
        size_t close = data.find('"', open + 1);
        if (close == std::string::npos) break;
        hashes.push_back(data.substr(open + 1, close - open - 1));
        // Searching on from after the closing quote keeps a value from being read twice.
        at = close + 1;
    }
    return hashes;
}

// Polls with a 50 ms timeout so the stop flag is checked at least that often even when no client
// connects; accept errors are ignored and the loop goes on.
void TFakeWebService::AcceptLoop() {
    while (true) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
        }
        pollfd p{listenFd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        // Each connection gets its own thread, kept in workers_ so the destructor can join it.
        workers_.emplace_back([this, fd] { Serve(fd); });
    }
}

// Reads until the header block and Content-Length bytes of body have arrived, polling every 100 ms
// so a stop ends the wait. A closed or failed read before that point drops the connection with
// neither a reply nor a record.
void TFakeWebService::Serve(int fd) {
    TFakeRequest req;
    std::string data;
    char buf[65536];
    size_t headEnd = std::string::npos;
    size_t contentLength = 0;
    bool complete = false;
    while (!complete) {
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, 100);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) break;
        }
        if (ready <= 0) continue;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        data.append(buf, static_cast<size_t>(n));
        // The header block is parsed once, as soon as its blank line has arrived; later reads only
        // add body bytes.
        if (headEnd == std::string::npos) {
            headEnd = data.find("\r\n\r\n");
            if (headEnd == std::string::npos) continue;
            std::string head = data.substr(0, headEnd);
            size_t lineEnd = head.find("\r\n");
            std::string requestLine = head.substr(0, lineEnd);
            // The request line POST /ws/ws/token HTTP/1.1 splits at its two spaces into Method
            // POST and Path /ws/ws/token.
            size_t sp1 = requestLine.find(' ');
            size_t sp2 = requestLine.find(' ', sp1 + 1);
            req.Method = requestLine.substr(0, sp1);
            req.Path = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
            size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
            while (pos < head.size()) {
                size_t e = head.find("\r\n", pos);
                if (e == std::string::npos) e = head.size();
                std::string line = head.substr(pos, e - pos);
                size_t colon = line.find(':');
                if (colon != std::string::npos)
                    req.Headers.emplace_back(line.substr(0, colon), TrimBlanks(line.substr(colon + 1)));
                pos = e + 2;
            }
            // The leading "0" turns a missing header into 0, and "0" followed by 123 reads as 123.
            contentLength = static_cast<size_t>(std::stoull("0" + req.Header("Content-Length")));
        }
        // Bytes beyond the declared length are accepted and then dropped by the substr below.
        complete = data.size() >= headEnd + 4 + contentLength;
    }
    if (!complete) {
        close(fd);
        return;
    }
    req.Body = data.substr(headEnd + 4, contentLength);
    std::string contentType = req.Header("Content-Type");
    std::function<TFakeReply(const TFakeRequest&)> handler;
    TFakeReply reply = TFakeReply::Positive();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The boundary is all the text after boundary=, so nothing may follow it in the header. A
        // missing boundary leaves Boundary empty, and ParseMultipart reports that.
        if (contentType.compare(0, 19, "multipart/form-data") == 0) {
            size_t b = contentType.find("boundary=");
            if (b != std::string::npos) req.Boundary = contentType.substr(b + 9);
            req.FormError = ParseMultipart(req.Body, req.Boundary, req.Parts);
        } else {
            req.FormError = "Content-Type não é multipart/form-data";
        }
        auto exp = expected_.find(req.Path);
        // The field check runs only on a body that parsed.
        if (req.FormError.empty() && exp != expected_.end()) req.FormError = CheckFields(req.Parts, exp->second);
        // Reply order: the path's Answer if there is one, otherwise 404 for a path with no
        // expected list, otherwise the default positive reply.
        auto ans = answers_.find(req.Path);
        if (ans != answers_.end()) reply = ans->second;
        else if (expected_.find(req.Path) == expected_.end()) reply = TFakeReply::Error(404, "nao encontrado");
        handler = handler_;
    }
    // The handler overrides the chosen reply, a 404 included, but only for a well-formed form; a
    // form error gives 400 whatever the handler or Answer said.
    if (handler && req.FormError.empty()) reply = handler(req);
    if (!req.FormError.empty()) reply = TFakeReply::Error(400, "FORM ERROR: " + req.FormError);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // With KeepFileBytes off, the body and the file bytes are dropped but text fields stay, so
        // Field and HashesInData still work on the record.
        if (!KeepFileBytes) {
            req.Body.clear();
            for (TFakePart& p : req.Parts)
                if (p.IsFile) p.Value.clear();
        }
        // The request is recorded before the reply, so a client that already has its answer finds
        // the request in Requests().
        requests_.push_back(req);
    }
    // A stall holds the connection open until the destructor sets stopping_ and notifies.
    if (reply.What == TFakeReply::Kind::Stall) {
        std::unique_lock<std::mutex> lock(mutex_);
        stopped_.wait(lock, [this] { return stopping_; });
    } else if (reply.What == TFakeReply::Kind::Answer) {
        std::string out = "HTTP/1.1 " + std::to_string(reply.Status) + " " + Reason(reply.Status) +
                          "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(reply.Body.size()) +
                          "\r\nConnection: close\r\n";
        // A 302 always points to the same fixed Location.
        if (reply.Status == 302) out += "Location: /ws/ws/elsewhere\r\n";
        for (const std::string& h : reply.Headers) out += h + "\r\n";
        out += "\r\n" + reply.Body;
        // A send failure is ignored, since the connection is closed either way.
        SendAll(fd, out);
    }
    shutdown(fd, SHUT_RDWR);
    close(fd);
}
