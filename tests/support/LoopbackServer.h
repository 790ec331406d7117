/*
 * The constructor binds a listening socket and starts one thread, which accepts a connection,
 * reads the request up to its blank line, looks the path up and sends the answer. While that
 * thread runs, the only state that changes on both sides' view is the stop flag and the request
 * counter, both atomic. The table and port are set before it starts, so they need no lock.
 */
#pragma once
// A tiny HTTP server on 127.0.0.1 for download tests: answers GET requests from a table of
// paths, one connection at a time, until it is destroyed. Waits are bounded, so a test that
// goes wrong cannot hang on it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>

namespace qeltest {

class LoopbackServer {
public:
    struct Answer {
        int Status = 200;
        std::string Body;
        // When false, no Content-Length is sent and the client learns the body's end from the
        // closed connection.
        bool AnnounceLength = true;
    };

    explicit LoopbackServer(std::map<std::string, Answer> answers) : answers_(std::move(answers)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // The port in addr is 0, so bind picks a free one and getsockname reads it back. On
        // failure port_ stays 0 and no thread starts.
        if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            listen(listener_, 4) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        stop_ = true;
        // Joined before the close, so Serve never polls a closed descriptor; its 50 ms poll lets
        // it see the flag soon.
        if (thread_.joinable()) thread_.join();
        close(listener_);
    }

    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int Requests() const { return requests_; }

private:
    void Serve() {
        // At most a few hundred connections over the server's life.
        for (int served = 0; !stop_ && served < 256;) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            ++served;
            Respond(client);
            close(client);
        }
    }
    void Respond(int client) {
        std::string request;
        char buf[1024];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 8192) {
            pollfd p{client, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0) return;
            const ssize_t n = recv(client, buf, sizeof buf, 0);
            if (n <= 0) return;
            request.append(buf, size_t(n));
        }
        // Counted before the lookup, so a 404 counts too.
        ++requests_;
        // For "GET /a.bin HTTP/1.1" start is 4 and the next space is at 10, giving the six
        // characters "/a.bin".
        const size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        const auto it = answers_.find(path);
        const Answer a = it == answers_.end() ? Answer{404, "missing", true} : it->second;
        std::string head = "HTTP/1.1 " + std::to_string(a.Status) + " X\r\nConnection: close\r\n";
        if (a.AnnounceLength) head += "Content-Length: " + std::to_string(a.Body.size()) + "\r\n";
        head += "\r\n";
        SendAll(client, head);
        SendAll(client, a.Body);
    }
    static void SendAll(int client, const std::string& data) {
        for (size_t sent = 0; sent < data.size();) {
            // send may take only part of the data; MSG_NOSIGNAL turns a client's hang-up into an
            // error instead of a SIGPIPE.
            const ssize_t n = send(client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += size_t(n);
        }
    }

    std::map<std::string, Answer> answers_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace qeltest
