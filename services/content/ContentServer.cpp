/*
 * Answers requests in two stages: route() runs ahead of httplib's own routing, records the
 * request, screens it, plays a matching fault and serves the catalogue or a file itself, while a
 * report post goes on to storeReport(), which reads the body. The state lives in Impl and is
 * shared by the workers, so what they change is atomic or sits behind a mutex. Bodies of files and
 * of the catalogue are streamed by providers that run after the handler has returned, so these own
 * what they read. start() readies folders, counts and handlers before the accept thread runs;
 * stop() wakes delayed workers before it joins that thread.
 */
#include "services/content/ContentServer.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <mutex>
#include <set>
#include <thread>

#include "services/content/ConnectionServer.h"
#include "services/content/RequestPath.h"
#include "platform/text/Text.h"

namespace qb {

namespace fs = std::filesystem;

namespace {

using httplib::Request;
using httplib::Response;

// What our own handlers have logged for the request this worker is answering; httplib's own
// refusals (a broken request line, say) are logged by the access logger instead.
thread_local bool tRefusalLogged = false;

// A report being written; never served, never counted, removed at start.
constexpr const char* kTempPrefix = ".report-";

const char* reason(int status) {
    switch (status) {
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 408: return "Request Timeout";
        case 431: return "Request Header Fields Too Large";
        case 507: return "Insufficient Storage";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        default: return "Error";
    }
}

// The match is exact and case-sensitive, so "get" is unknown. The error handler uses the result to
// choose between 400 and 501.
bool knownMethod(const std::string& m) {
    static const char* known[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH"};
    for (const char* k : known)
        if (m == k) return true;
    return false;
}

// The extension alone decides, in any letter case: "A.PNG" gives image/png. The content is not
// looked at, and an unlisted or missing extension falls back to plain bytes.
std::string contentTypeFor(const fs::path& p) {
    const std::string ext = text::lowerAscii(p.extension().string());
    if (ext == ".json") return "application/json; charset=utf-8";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".tga") return "image/x-tga";
    if (ext == ".gif") return "image/gif";
    if (ext == ".webp") return "image/webp";
    if (ext == ".mp4") return "video/mp4";
    if (ext == ".ogg") return "audio/ogg";
    if (ext == ".wav") return "audio/wav";
    if (ext == ".zip") return "application/zip";
    return "application/octet-stream";
}

// True when the headers announce a body, by a non-zero length or by a transfer encoding, which
// carries no length. refuse() and playFault() use it to decide whether unread bytes would be left
// on the connection.
bool hasBody(const Request& req) {
    const std::string len = req.get_header_value("Content-Length");
    return (!len.empty() && len != "0") || req.has_header("Transfer-Encoding");
}

// Parameters, outer blanks and letter case are ignored: "Application/JSON ; charset=utf-8" is cut
// at the semicolon, trimmed and lowered, and matches. Without a semicolon find() gives npos and
// substr() keeps the whole value; an empty header does not match.
bool isJsonMediaType(const std::string& contentType) {
    std::string_view v(contentType);
    v = v.substr(0, v.find(';'));
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return text::lowerAscii(v) == "application/json";
}

// The host is pasted into the catalogue's JSON, and none of the characters let through needs
// escaping there. "localhost:8080" and "[::1]:8080" pass; a host with a quote, slash or space
// fails, and baseUrlFor() then uses the bound address.
bool plainHost(const std::string& host) {
    if (host.empty() || host.size() > 255) return false;
    for (char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']'))
            return false;
    return true;
}

// Gives names like 20240305T070809Z, which sort by time as plain text and hold no colons. The
// resolution is one second, so callers add a sequence number.
std::string utcStamp() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// write() may take only part of the data, so it goes on from where the last call ended, and a call
// broken off by a signal is repeated. On false, errno still tells the caller why.
bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// stopMutex guards stopping, seenMutex guards seen, reportsMutex the two report totals, and
// catalogueMutex the stamp and the filled-in copies. Impl takes them one at a time; keep it so, or
// a lock order has to be agreed.
struct ContentServer::Impl {
    ContentServerOptions opt;
    fs::path root;     // canonical
    fs::path reports;  // canonical
    std::shared_ptr<spdlog::logger> log;
    ConnectionServer svr;
    std::thread thread;
    std::atomic<int> port{0};
    std::atomic<bool> listening{false};
    // Set when the accept loop returns, so that start() does not wait forever for a loop that
    // ended before it was seen running.
    std::atomic<bool> listenEnded{false};
    bool started = false;
    std::mutex stopMutex;
    std::condition_variable stopCv;
    bool stopping = false;
    ContentFaults faults;
    mutable std::mutex seenMutex;
    std::deque<SeenRequest> seen;
    std::atomic<std::uint64_t> reportSeq{0};

    // What the reports folder holds, kept under the caps.
    std::mutex reportsMutex;
    std::size_t reportCount = 0;
    std::uint64_t reportBytes = 0;

    // The catalogue as last filled in: the file's identity, and the bytes for each base address.
    struct FileStamp {
        // Size and modification time alone can miss a change: a file swapped in by rename has
        // another inode, and a rewrite that restores the old modification time still moves the
        // change time.
        std::uint64_t size = 0, inode = 0;
        std::int64_t mtimeNs = 0, ctimeNs = 0;
        bool operator==(const FileStamp&) const = default;
    };
    std::mutex catalogueMutex;
    std::optional<FileStamp> catalogueStamp;
    // Shared pointers let a reply still being sent keep its bytes when the map is cleared under
    // it.
    std::map<std::string, std::shared_ptr<const std::string>> catalogueByBase;
    std::atomic<int> catalogueFills{0};

    std::string url() const {
        const std::string& b = opt.bindAddress;
        const bool v6 = b.find(':') != std::string::npos;
        return "http://" + (v6 ? "[" + b + "]" : b) + ":" + std::to_string(port.load());
    }

    // The reason goes both to the client and to the log. Method and path pass through logSafe()
    // with a length limit because they are the client's own text.
    void refuse(const Request& req, Response& res, int status, const std::string& why) {
        res.status = status;
        res.set_content(std::to_string(status) + " " + reason(status) + ": " + why + "\n", "text/plain; charset=utf-8");
        // A refused request whose body was never read cannot share the connection.
        if (hasBody(req)) closeAfterReply(res);
        log->warn("refused {} {} from {}: {} {}", text::logSafe(req.method, 16), text::logSafe(req.path, 200), req.remote_addr,
                  status, why);
        tRefusalLogged = true;
    }

    void remember(const Request& req) {
        SeenRequest s{req.method, req.target, {}};
        for (const auto& [k, v] : req.headers) s.headers.emplace_back(k, v);
        std::lock_guard lock(seenMutex);
        if (!seen.empty()) {
            // The newest entry is about to change, so the previous one gives up its headers first;
            // shrink_to_fit() asks for their memory back too, as clear() alone keeps the capacity.
            seen.back().headers.clear();
            seen.back().headers.shrink_to_fit();
        }
        seen.push_back(std::move(s));
        if (seen.size() > 100) seen.pop_front();
    }

    // Sleeps for a delay fault; a stop ends the wait early.
    void delay(double seconds) {
        std::unique_lock lock(stopMutex);
        // The predicate covers wakeups without cause and a stop that came before the wait.
        // stopping is never reset, so after stop() a delay returns at once.
        stopCv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping; });
    }

    // Plays a fault; false when it made the final answer.
    bool playFault(const ContentFault& f, const Request& req, Response& res) {
        // The parts apply in a fixed order: delay, then drop, then status. A fault with
        // delaySeconds 2, dropConnection and status 503 waits two seconds and closes; the 503 is
        // never used. With none but a cut set it returns true and the caller applies the cut.
        if (f.delaySeconds > 0) delay(f.delaySeconds);
        if (f.dropConnection) {
            log->info("fault: dropping the connection of {} {}", req.method, text::logSafe(req.path, 200));
            // Shutting the socket down here means the reply httplib still goes on to write cannot
            // reach the client. The status below only gives the request a result.
            if (int fd = currentConnectionFd(); fd >= 0) ::shutdown(fd, SHUT_RDWR);
            res.status = 500;
            closeAfterReply(res);
            // The fault is logged already, so access() must not report its status as a refusal as
            // well.
            tRefusalLogged = true;
            return false;
        }
        if (f.status != 0) {
            log->info("fault: answering {} {} with {}", req.method, text::logSafe(req.path, 200), f.status);
            res.status = f.status;
            res.set_content("fault: status " + std::to_string(f.status) + "\n", "text/plain; charset=utf-8");
            if (hasBody(req)) closeAfterReply(res);
            tRefusalLogged = true;
            return false;
        }
        return true;
    }

    std::string baseUrlFor(const Request& req) const {
        std::string base = opt.baseUrl;
        if (base.empty()) {
            const std::string host = req.get_header_value("Host");
            base = plainHost(host) ? "http://" + host : url();
        }
        while (!base.empty() && base.back() == '/') base.pop_back();
        return base;
    }

    // The full size is announced even when the body is to be cut, so the client can tell that
    // bytes are missing. With 1000 bytes and a cut of 100, the first call sends 100, and the next,
    // at offset 100, returns false. A cut beyond the end is lowered to the size and has no effect.
    static void provideText(Response& res, std::shared_ptr<const std::string> body, const std::string& type,
                            std::optional<std::uint64_t> cut) {
        // The smaller value is taken in 64 bits before the cast, so a huge cut is not shortened by
        // it.
        const size_t limit = cut ? static_cast<size_t>(std::min<std::uint64_t>(*cut, body->size())) : body->size();
        res.set_content_provider(body->size(), type, [body, limit](size_t offset, size_t length, httplib::DataSink& sink) {
            if (offset >= limit) return false;  // a cut-off body: the connection closes here
            const size_t n = std::min({length, limit - offset, size_t{1} << 20});
            return sink.write(body->data() + offset, n);
        });
    }

    static std::optional<FileStamp> stampOf(const fs::path& file) {
        struct stat st{};
        if (::stat(file.c_str(), &st) != 0) return std::nullopt;
        // Times are joined into one count of nanoseconds: 3 s and 5 ns become 3000000005. Whole
        // seconds would miss two edits within the same second.
        return FileStamp{static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_ino),
                         st.st_mtim.tv_sec * 1000000000ll + st.st_mtim.tv_nsec,
                         st.st_ctim.tv_sec * 1000000000ll + st.st_ctim.tv_nsec};
    }

    // The catalogue with every placeholder replaced by `base`; empty when there is no file. Read
    // and filled in again only when the file changed; a file changed while it is read is read
    // again on the next request, as its stamp then differs.
    std::shared_ptr<const std::string> catalogueFor(const std::string& base) {
        auto file = RequestPath::parse(std::string("/") + kCatalogueFile).resolve(root);
        if (!file) return nullptr;
        // The stamp is taken before the read. Taken after it, a change made during the read would
        // be stored as current and the old text kept.
        const auto stamp = stampOf(*file);
        if (!stamp) return nullptr;
        // Held through the read and the fill, so requests arriving together for one base wait and
        // then find the finished copy instead of each filling their own.
        std::lock_guard lock(catalogueMutex);
        if (catalogueStamp != stamp) {
            // A changed file makes the copies for all bases stale, not just the one asked for.
            catalogueByBase.clear();
            catalogueStamp = stamp;
        }
        if (auto it = catalogueByBase.find(base); it != catalogueByBase.end()) return it->second;
        std::ifstream in(*file, std::ios::binary);
        std::string text(std::istreambuf_iterator<char>(in), {});
        if (in.bad()) return nullptr;
        ++catalogueFills;
        const std::string_view ph = kBaseUrlPlaceholder;
        std::string out;
        out.reserve(text.size());
        // Copies the text between placeholders and puts the base in their place. For
        // "a{{BASE_URL}}b" the hit is at 1, "a" and the base are appended, pos becomes 1 + 12 =
        // 13, and the last pass appends "b". The search runs over the source text, so a
        // placeholder inside the base is not expanded again.
        for (size_t pos = 0;;) {
            const size_t hit = text.find(ph, pos);
            if (hit == std::string::npos) {
                out.append(text, pos, std::string::npos);
                break;
            }
            out.append(text, pos, hit - pos);
            out += base;
            pos = hit + ph.size();
        }
        // The base comes from the Host header, so a client may ask for many; a few are kept.
        if (catalogueByBase.size() >= 8) catalogueByBase.clear();
        auto body = std::make_shared<const std::string>(std::move(out));
        catalogueByBase.emplace(base, body);
        return body;
    }

    void serveCatalogue(const Request& req, Response& res, std::optional<std::uint64_t> cut) {
        const std::string gameId = req.get_param_value("gameId");
        // One to nine digits pass; an absent parameter reads as empty and is refused. The number
        // is only checked: each valid gameId gets the same catalogue.
        if (gameId.empty() || gameId.size() > 9 ||
            !std::all_of(gameId.begin(), gameId.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            refuse(req, res, 400, "gameId must be a number");
            return;
        }
        auto body = catalogueFor(baseUrlFor(req));
        if (!body) {
            refuse(req, res, 404, std::string("no catalogue file ") + kCatalogueFile + " in the root");
            return;
        }
        provideText(res, std::move(body), "application/json; charset=utf-8", cut);
    }

    void serveFile(const Request& req, Response& res, const RequestPath& path, std::optional<std::uint64_t> cut) {
        auto file = path.resolve(root);
        if (!file) {
            refuse(req, res, 404, "no such file");
            return;
        }
        // The reports folder may lie inside the root. Both paths have their links resolved, so a
        // link into that folder is caught too.
        if (isWithin(*file, reports)) {
            refuse(req, res, 404, "reports are not served");
            return;
        }
        std::error_code ec;
        const auto size = fs::file_size(*file, ec);
        auto in = std::make_shared<std::ifstream>(*file, std::ios::binary);
        if (ec || !*in) {
            refuse(req, res, 404, "unreadable file");
            return;
        }
        const size_t limit = cut ? static_cast<size_t>(std::min<std::uint64_t>(*cut, size)) : static_cast<size_t>(size);
        // Stream and buffer are shared with the provider because it runs after this function has
        // returned, and a std::function must be copyable, which a stream is not.
        auto buf = std::make_shared<std::vector<char>>(256 * 1024);
        res.set_content_provider(static_cast<size_t>(size), contentTypeFor(*file),
                                 [in, buf, limit](size_t offset, size_t length, httplib::DataSink& sink) {
                                     if (offset >= limit) return false;
                                     const size_t want = std::min({length, limit - offset, buf->size()});
                                     // A read that met the end of the file leaves the stream
                                     // failed, and seekg() would then do nothing. Offsets come
                                     // from httplib and need not start at zero, as with a range
                                     // request.
                                     in->clear();
                                     in->seekg(static_cast<std::streamoff>(offset));
                                     in->read(buf->data(), static_cast<std::streamsize>(want));
                                     const auto got = in->gcount();
                                     // The file may have shrunk since its size was announced. No
                                     // more bytes can be had, so the transfer ends as a failure
                                     // rather than looping.
                                     if (got <= 0) return false;
                                     return sink.write(buf->data(), static_cast<size_t>(got));
                                 });
    }

    // The checks that need only the request line and headers; true when it refused.
    bool screen(const Request& req, Response& res) {
        const RequestPath path = RequestPath::parse(req.path);
        if (!path.ok()) {
            refuse(req, res, 400, path.why());
            return true;
        }
        const bool isReport = req.path == kReportPath;
        const bool isRead = req.method == "GET" || req.method == "HEAD";
        // The report path takes only POST and every other path only GET and HEAD, so a GET of the
        // report path gets Allow: POST, and a POST to a file gets Allow: GET, HEAD.
        if (isReport ? req.method != "POST" : !isRead) {
            res.set_header("Allow", isReport ? "POST" : "GET, HEAD");
            refuse(req, res, 405, "method not allowed here");
            return true;
        }
        if (isReport) {
            if (!isJsonMediaType(req.get_header_value("Content-Type"))) {
                refuse(req, res, 415, "a report must be sent as application/json");
                return true;
            }
            const std::string len = req.get_header_value("Content-Length");
            // Eighteen digits fit in 64 bits, so stoull() below can neither throw nor overflow; a
            // longer or non-numeric length is refused before it is converted. An absent length
            // passes, as in a chunked request, and storeReport() then counts the bytes as they
            // come.
            const bool digits = !len.empty() && len.size() <= 18 &&
                                std::all_of(len.begin(), len.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (!len.empty() && (!digits || std::stoull(len) > opt.maxReportBytes)) {
                refuse(req, res, 413, "a report may hold at most " + std::to_string(opt.maxReportBytes) + " bytes");
                return true;
            }
        }
        return false;
    }

    httplib::Server::HandlerResponse route(const Request& req, Response& res) {
        using R = httplib::Server::HandlerResponse;
        // Workers serve many requests, so a mark left by an earlier one must not hide this one's
        // refusal from access().
        tRefusalLogged = false;
        remember(req);
        // Screening comes before the faults, so a malformed or disallowed request gets its real
        // refusal even when a pattern such as "*" matches it.
        if (screen(req, res)) return R::Handled;
        std::optional<std::uint64_t> cut;
        if (auto f = faults.match(req.path)) {
            if (!playFault(*f, req, res)) return R::Handled;
            cut = f->cutAfterBytes;
        }
        // Delay, drop and status faults have been played by now, before the report's body is read.
        // A cut is not passed on to the POST handler.
        if (req.path == kReportPath) return R::Unhandled;  // the POST handler reads the body
        if (req.path == kCataloguePath) serveCatalogue(req, res, cut);
        else serveFile(req, res, RequestPath::parse(req.path), cut);
        return R::Handled;
    }

    // Writes a report under a temporary name, syncs it, and only then gives it its own name, so
    // a report file is whole or absent whatever happens to the process. The name, or empty with
    // the reason.
    std::string writeReport(const std::string& body, std::string& why) {
        char seq[24];
        std::snprintf(seq, sizeof seq, "%06llu", static_cast<unsigned long long>(++reportSeq));
        const std::string temp = std::string(kTempPrefix) + utcStamp() + "-" + seq + "-" + std::to_string(::getpid()) + ".part";
        // O_EXCL makes the open fail rather than reuse a file of that name. The leading dot and
        // prefix let scanReports() recognise a leftover after a crash.
        const int fd = ::open((reports / temp).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // The steps stop at the first failure, so errno belongs to that one. The sync must come
        // before the rename, or a crash could leave the final name on a file whose data never
        // reached the disk.
        bool ok = fd >= 0 && writeAll(fd, body) && ::fsync(fd) == 0;
        if (!ok) why = std::strerror(errno);
        if (fd >= 0 && ::close(fd) != 0 && ok) {
            ok = false;
            why = std::strerror(errno);
        }
        std::string name;
        for (int attempt = 0; ok && attempt < 100 && name.empty(); ++attempt) {
            // Another worker may have raised the counter since the temporary name was made. If two
            // take 1 and 2 and both then load 2, one rename wins, the other gets EEXIST and tries
            // again with 3.
            std::snprintf(seq, sizeof seq, "%06llu", static_cast<unsigned long long>(attempt == 0 ? reportSeq.load() : ++reportSeq));
            const std::string candidate = "report-" + utcStamp() + "-" + seq + ".json";
            // Never over a report already stored (a restart may reuse a sequence number).
            if (::renameat2(AT_FDCWD, (reports / temp).c_str(), AT_FDCWD, (reports / candidate).c_str(), RENAME_NOREPLACE) == 0)
                name = candidate;
            else if (errno != EEXIST) {
                ok = false;
                why = std::strerror(errno);
            }
        }
        if (name.empty()) {
            if (ok) why = "no free report name";
            // Only a file this call created is removed: when the open failed, the name may belong
            // to another.
            if (fd >= 0) ::unlink((reports / temp).c_str());
            return {};
        }
        // The new name is durable only once the folder is synced too.
        if (int dir = ::open(reports.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        return name;
    }

    // Counts the stored reports and removes what a crash left half written.
    void scanReports() {
        std::error_code ec;
        // Runs from start() before any worker can store a report, so the totals need no lock here.
        // Files with other names are neither counted nor touched.
        for (auto it = fs::directory_iterator(reports, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const std::string n = it->path().filename().string();
            if (n.starts_with(kTempPrefix)) {
                fs::remove(it->path(), ec);
                log->info("removed the unfinished report {}", n);
            } else if (n.starts_with("report-") && n.ends_with(".json") && it->is_regular_file(ec)) {
                ++reportCount;
                reportBytes += it->file_size(ec);
            }
        }
    }

    void storeReport(const Request& req, Response& res, const httplib::ContentReader& reader) {
        std::string body;
        bool over = false;
        const bool complete = reader([&](const char* data, size_t n) {
            // Compares the chunk with the room left, which cannot overflow as a sum could. With a
            // limit of 10 and 7 bytes held, the room is 3, so a chunk of 4 is refused and one of 3
            // is kept.
            if (n > opt.maxReportBytes - std::min(opt.maxReportBytes, body.size())) {
                over = true;
                return false;
            }
            body.append(data, n);
            return true;
        });
        // httplib has the same limit through set_payload_max_length() and may set 413 itself
        // before this reader sees too much. Both cases must be told apart from a body that just
        // broke off.
        if (over || res.status == 413) {
            refuse(req, res, 413, "a report may hold at most " + std::to_string(opt.maxReportBytes) + " bytes");
            closeAfterReply(res);
            return;
        }
        if (!complete) {
            refuse(req, res, 400, "incomplete body");
            closeAfterReply(res);
            return;
        }
        // Only checks the syntax and builds nothing; the bytes written are the ones received.
        if (!nlohmann::json::accept(body)) {
            refuse(req, res, 400, "the report is not JSON");
            return;
        }
        {
            // The room is claimed before the write and given back if the write fails. Counting
            // only afterwards would let several workers pass the check together and overrun the
            // caps, and holding the lock during the write would make them wait for each other's
            // disk syncs.
            std::lock_guard lock(reportsMutex);
            // With a cap of 100 bytes and 90 stored, 10 are left, so an 11-byte report gets 507.
            // The cap may already be exceeded by files found at start; min() then makes the room
            // zero instead of wrapping round.
            if (reportCount >= opt.maxReports || body.size() > opt.maxReportsBytes - std::min(opt.maxReportsBytes, reportBytes)) {
                refuse(req, res, 507,
                       "the reports folder is full (" + std::to_string(reportCount) + " reports, " +
                           std::to_string(reportBytes) + " bytes)");
                return;
            }
            ++reportCount;
            reportBytes += body.size();
        }
        std::string why;
        const std::string name = writeReport(body, why);
        if (name.empty()) {
            {
                std::lock_guard lock(reportsMutex);
                --reportCount;
                reportBytes -= body.size();
            }
            log->error("could not store a report in {}: {}", reports.string(), why);
            res.status = 500;
            res.set_content(R"({"status":"ERROR","reason":"the report could not be stored"})", "application/json");
            tRefusalLogged = true;
            return;
        }
        log->info("stored report {} ({} bytes) from {}", name, body.size(), req.remote_addr);
        res.status = 201;
        nlohmann::ordered_json reply = {{"status", "stored"}, {"file", name}, {"bytes", body.size()}};
        res.set_content(reply.dump(), "application/json");
    }

    void access(const Request& req, const Response& res) {
        // A status of 400 or more with no mark was set by httplib itself, so it is reported here;
        // a marked one appears again only at debug level.
        if (res.status >= 400 && !tRefusalLogged)
            log->warn("refused {} {} from {}: {} {}", text::logSafe(req.method, 16), text::logSafe(req.path, 200), req.remote_addr,
                      res.status, reason(res.status));
        else
            log->debug("{} {} from {}: {}", text::logSafe(req.method, 16), text::logSafe(req.path, 200), req.remote_addr, res.status);
        tRefusalLogged = false;
    }
};

ContentServer::ContentServer(ContentServerOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->opt = std::move(options);
    impl_->log = impl_->opt.log;
    if (!impl_->log) {
        impl_->log = std::make_shared<spdlog::logger>("content", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    }
}

ContentServer::~ContentServer() { stop(); }

bool ContentServer::start() {
    Impl& m = *impl_;
    if (m.started) {
        m.log->error("the content server was started before");
        return false;
    }
    std::error_code ec;
    // Links and ".." are resolved once here, since the later containment checks compare against
    // this path.
    m.root = fs::canonical(m.opt.root, ec);
    if (ec || !fs::is_directory(m.root)) {
        m.log->error("content root {} is not a folder", m.opt.root.string());
        return false;
    }
    fs::path reports = m.opt.reportsDir.empty() ? fs::current_path(ec) / "reports" : m.opt.reportsDir;
    fs::create_directories(reports, ec);
    m.reports = fs::canonical(reports, ec);
    if (ec || !fs::is_directory(m.reports)) {
        m.log->error("reports folder {} cannot be made", reports.string());
        return false;
    }
    // From here on a further start() is refused, even when the bind below fails. A failure over
    // the folders above leaves the server free to be started again.
    m.started = true;
    m.scanReports();

    auto& svr = m.svr;
    // The limits are copied in before svr.start(). A thread count of zero or less still gives one
    // worker.
    svr.workers = std::max(1, m.opt.threads);
    svr.requestMs = m.opt.requestMs;
    svr.keepAliveMs = m.opt.keepAliveMs;
    svr.maxConnections = m.opt.maxConnections;
    svr.maxConnectionsPerAddress = m.opt.maxConnectionsPerAddress;
    svr.log = m.log;
    svr.start();
    // httplib's own pool only hands accepted sockets to our loop.
    svr.new_task_queue = [] { return new httplib::ThreadPool(1); };
    svr.set_tcp_nodelay(true);
    // Whole seconds, rounded down: 5000 ms gives 5.
    svr.set_keep_alive_timeout(svr.keepAliveMs / 1000);  // what the Keep-Alive header says
    svr.set_keep_alive_max_count(static_cast<size_t>(svr.maxRequestsPerConnection));
    svr.set_payload_max_length(m.opt.maxReportBytes);
    svr.set_pre_routing_handler([&m](const Request& req, Response& res) { return m.route(req, res); });
    svr.Post(kReportPath, [&m](const Request& req, Response& res, const httplib::ContentReader& reader) {
        m.storeReport(req, res, reader);
    });
    // Serves clients that send Expect: 100-continue and wait. With 100 they send the body and the
    // request goes on to route(), which screens it again; any other status is the final answer.
    svr.set_expect_100_continue_handler([&m](const Request& req, Response& res) {
        // Refuse before the body is sent when the headers already say no.
        tRefusalLogged = false;
        return m.screen(req, res) ? res.status : 100;
    });
    svr.set_error_handler([](const Request& req, Response& res) {
        if (res.status == 400 && !req.method.empty() && !knownMethod(req.method)) res.status = 501;
        // After a request httplib could not read (a broken request line or header), nothing
        // that follows on the connection can be trusted to start a request: it ends with the
        // reply. Our own 400s end it too, which costs a well-behaved client nothing.
        if (res.status == 400 || req.path.empty()) closeAfterReply(res);
        // Replies that already have a body, such as those from refuse() or a status fault, are
        // left as they are.
        if (res.body.empty() && !res.content_provider_)
            res.set_content(std::to_string(res.status) + " " + reason(res.status) + "\n", "text/plain; charset=utf-8");
    });
    svr.set_logger([&m](const Request& req, const Response& res) { m.access(req, res); });

    int port = -1;
    if (m.opt.port == 0) port = svr.bind_to_any_port(m.opt.bindAddress);
    else if (svr.bind_to_port(m.opt.bindAddress, m.opt.port)) port = m.opt.port;
    if (port <= 0) {
        m.log->error("cannot listen on {}:{}", m.opt.bindAddress, m.opt.port);
        return false;
    }
    if (!svr.widenBacklog()) m.log->warn("the queue of connections to accept stays at httplib's five");
    // Stored before the accept thread starts, so a first request that needs url() for its base
    // address finds the real port.
    m.port = port;
    m.thread = std::thread([&m] {
        m.svr.listen_after_bind();
        m.listenEnded = true;
    });
    // stop() may only be called once the accept loop runs; httplib misses an earlier one.
    while (!svr.is_running() && !m.listenEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m.listening = svr.is_running();
    m.log->info("serving {} on {}, reports in {}", m.root.string(), m.url(), m.reports.string());
    return m.listening;
}

void ContentServer::stop() {
    Impl& m = *impl_;
    {
        std::lock_guard lock(m.stopMutex);
        // Set under the lock so that a worker in delay() cannot check the flag, miss the change
        // and then sleep through the notification.
        m.stopping = true;
    }
    m.stopCv.notify_all();
    // The exchange lets only the first call after a successful start stop the server. A later
    // call, or one on a server that never listened, passes over it and joins only a thread that is
    // still joinable.
    if (m.listening.exchange(false)) {
        m.svr.stop();
        m.svr.endConnections();
    }
    if (m.thread.joinable()) m.thread.join();
}

bool ContentServer::running() const { return impl_->listening && impl_->svr.is_running(); }
int ContentServer::port() const { return impl_->port; }
std::string ContentServer::url() const { return impl_->url(); }
// Empty until start() has resolved the folder; the reference is good only as long as the server
// object.
const std::filesystem::path& ContentServer::reportsDir() const { return impl_->reports; }
ContentFaults& ContentServer::faults() { return impl_->faults; }

int ContentServer::catalogueFills() const { return impl_->catalogueFills; }

std::vector<SeenRequest> ContentServer::seenRequests() const {
    // Workers may add requests at any moment, so the caller gets a copy made under the lock.
    std::lock_guard lock(impl_->seenMutex);
    return {impl_->seen.begin(), impl_->seen.end()};
}

}  // namespace qb
