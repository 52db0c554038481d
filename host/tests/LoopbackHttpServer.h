/*
 * The constructor binds a port the system picks and starts one serving thread. Only that thread
 * accepts, reads, calls the handler and answers, while the test thread calls Url and Requests. The
 * handler runs on the serving thread, and a request is recorded only after the handler returns, so
 * Requests can miss the one being handled. The destructor sets stop_, joins the thread, then
 * closes the held connections and the listener.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the tests of the program's reporters: it records every
// request and answers with what the test's handler says, or never answers at all (a service that has
// gone away mid-request). One connection at a time; each answer closes its connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace talvo::test {

// One request as parsed: method and target keep their case, and body holds every byte read after
// the blank line.
struct RecordedRequest {
    std::string method;
    std::string target;
    std::string headers;  // the header lines as received, in lower case
    std::string body;
};

struct CannedReply {
    int status = 200;
    std::string body;
    // The connection goes into hanging_ and stays open until the server is destroyed; the request
    // is still recorded.
    bool hang = false;  // keep the connection open and never answer
};

class LoopbackHttpServer {
public:
    using Handler = std::function<CannedReply(const RecordedRequest&)>;

    explicit LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port, read back by getsockname so Url can name it.
        address.sin_port = 0;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener_, 16) != 0) {
            // A failure to open, bind or listen ends the test process at once.
            std::abort();
        }
        socklen_t length = sizeof(address);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // The thread starts last, once listener_ and port_ are set, since Serve reads them.
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackHttpServer() {
        stop_.store(true);
        thread_.join();
        // hanging_ is changed only by the serving thread, so it is read after the join.
        for (const int fd : hanging_) ::close(fd);
        ::close(listener_);
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::vector<RecordedRequest> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Serve() {
        while (!stop_.load()) {
            pollfd wait{listener_, POLLIN, 0};
            // The 20 ms wait bounds how long a stop goes unnoticed while no client connects.
            if (::poll(&wait, 1, 20) <= 0) continue;
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) continue;
            RecordedRequest request;
            if (!ReadRequest(connection, request)) {
                ::close(connection);
                continue;
            }
            CannedReply reply = handler_(request);
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            if (reply.hang) {
                hanging_.push_back(connection);
                continue;
            }
            const std::string text = "HTTP/1.1 " + std::to_string(reply.status) +
                                     " X\r\nContent-Type: application/json\r\nContent-Length: " +
                                     std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
            size_t sent = 0;
            while (sent < text.size()) {
                // MSG_NOSIGNAL makes a send to a client that already closed return an error
                // instead of raising SIGPIPE; the loop then stops and the connection is closed.
                const ssize_t n = ::send(connection, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            ::close(connection);
        }
    }

    // Reads up to the blank line, then until Content-Length bytes of body. Each read waits at most
    // 2 s, and a time-out or closed connection returns false, so the request is neither handled
    // nor recorded.
    bool ReadRequest(int connection, RecordedRequest& request) {
        std::string data;
        char buffer[4096];
        size_t headerEnd = std::string::npos;
        while (headerEnd == std::string::npos) {
            pollfd wait{connection, POLLIN, 0};
            if (::poll(&wait, 1, 2000) <= 0) return false;
            const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
            if (n <= 0) return false;
            data.append(buffer, static_cast<size_t>(n));
            headerEnd = data.find("\r\n\r\n");
        }
        std::string head = data.substr(0, headerEnd);
        for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Method and target come from the raw text, not the lower-cased head: for "POST /v1/report
        // HTTP/1.1" the spaces sit at 4 and 15, giving "POST" and "/v1/report".
        const size_t firstSpace = data.find(' ');
        const size_t secondSpace = data.find(' ', firstSpace + 1);
        request.method = data.substr(0, firstSpace);
        request.target = data.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        request.headers = head.substr(head.find("\r\n") + 2);
        size_t length = 0;
        if (const size_t at = head.find("content-length:"); at != std::string::npos) {
            // 15 is the length of "content-length:", and strtoul skips the space after it; without
            // the header the length stays 0 and no more is read.
            length = std::strtoul(head.c_str() + at + 15, nullptr, 10);
        }
        request.body = data.substr(headerEnd + 4);
        while (request.body.size() < length) {
            pollfd wait{connection, POLLIN, 0};
            if (::poll(&wait, 1, 2000) <= 0) return false;
            const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
            if (n <= 0) return false;
            request.body.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }

    Handler handler_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<int> hanging_;
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace talvo::test
