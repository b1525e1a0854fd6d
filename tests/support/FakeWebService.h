#pragma once
// A stand-in for the office web service, for tests: an HTTP/1.1 server on
// 127.0.0.1 with a port of the system's choosing, started by the
// constructor and stopped by the destructor. It reads each request, parses
// a multipart/form-data body, checks the fields a path expects and their
// order, records the request and answers as the test told it.
//
// By default "/ws/ws/gateway" expects the nine upload fields (then only file
// parts) and "/ws/ws/token" the five token fields, and both answer
// "RETURN:POSITIVE". A body whose fields differ is answered with status 400
// and the reason in FormError of the recorded request.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TFakePart {
    std::string Name;
    std::string FileName;      // file parts only
    std::string ContentType;   // file parts only
    std::string Value;         // the bytes between the part's header and the next boundary
    bool IsFile = false;
};

struct TFakeRequest {
    std::string Method;
    std::string Path;
    std::vector<std::pair<std::string, std::string>> Headers;   // in arrival order
    std::string Body;
    std::string Boundary;             // from the Content-Type header
    std::vector<TFakePart> Parts;     // in body order
    std::string FormError;            // empty when the body was a well-formed, expected form

    bool HasHeader(const std::string& name) const;   // case-insensitive
    std::string Header(const std::string& name) const;
    std::string Field(const std::string& name) const;   // first non-file part of that name
    std::vector<std::string> FieldNames() const;        // every part, files too
    std::vector<const TFakePart*> Files() const;
};

struct TFakeReply {
    enum class Kind { Answer, Stall, Close };
    Kind What = Kind::Answer;
    int Status = 200;
    std::string Body;
    std::vector<std::string> Headers;   // further header lines, "Name: value"

    static TFakeReply Text(std::string body, int status = 200);
    // "RETURN:POSITIVE", then each fingerprint after a ";".
    static TFakeReply Positive(const std::vector<std::string>& fingerprints = {});
    static TFakeReply Error(int status, std::string body = "erro");
    // Reads the request and then sends nothing until the server stops.
    static TFakeReply Stall();
    // Reads the request and closes the connection without an answer.
    static TFakeReply Close();
};

class TFakeWebService {
public:
    TFakeWebService();
    ~TFakeWebService();
    TFakeWebService(const TFakeWebService&) = delete;
    TFakeWebService& operator=(const TFakeWebService&) = delete;

    int Port() const { return port_; }
    std::string BaseUrl() const;   // "http://127.0.0.1:<port>"

    // The reply for every later request to the path.
    void Answer(const std::string& path, TFakeReply reply);
    // A reply computed per request; it wins over Answer for every path.
    void Respond(std::function<TFakeReply(const TFakeRequest&)> handler);
    // The part names a path expects, in order; file parts may follow them.
    // An empty list switches the check off for that path.
    void ExpectFields(const std::string& path, std::vector<std::string> names);

    // False: requests are kept without their body and file bytes (a
    // benchmark of many uploads measuring the memory of the sender).
    std::atomic<bool> KeepFileBytes{true};

    std::vector<TFakeRequest> Requests() const;
    size_t RequestCount() const;

    // The values of every "hash" member of the request's DATA field.
    static std::vector<std::string> HashesInData(const TFakeRequest& request);

    static const std::vector<std::string>& GatewayFields();
    static const std::vector<std::string>& TokenFields();

private:
    void AcceptLoop();
    void Serve(int fd);

    int listenFd_ = -1;
    int port_ = 0;
    bool stopping_ = false;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::map<std::string, TFakeReply> answers_;
    std::map<std::string, std::vector<std::string>> expected_;
    std::function<TFakeReply(const TFakeRequest&)> handler_;
    std::vector<TFakeRequest> requests_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};
