// The page's files beside the API. The answers match scripts/web_server.js header for
// header: the page's service worker keeps the build it fetched and asks again on each
// start (Cache-Control: no-cache), and a cache between them keeps each encoding apart
// (Vary: Accept-Encoding).
#include "board/page_files.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

// The compressed copies, best first: each Content-Encoding and its copy's suffix.
struct Encoding {
    const char* name;
    const char* suffix;
};
constexpr std::array<Encoding, 2> kEncodings{{{"br", ".br"}, {"gzip", ".gz"}}};

// A file is sent this many bytes at a time, so that many answers at once each cost a
// buffer, not the file.
constexpr size_t kChunkBytes = 64 * 1024;

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Whether `text` is well-formed UTF-8 (no overlong form, no surrogate, at most U+10FFFF).
bool IsUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        size_t more = 0;
        unsigned int code = 0;
        if (byte < 0x80) {
            ++i;
            continue;
        }
        if (byte >= 0xC2 && byte <= 0xDF) {
            more = 1;
            code = byte & 0x1Fu;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            more = 2;
            code = byte & 0x0Fu;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            more = 3;
            code = byte & 0x07u;
        } else {
            return false;
        }
        if (i + more >= text.size()) {
            return false;
        }
        for (size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) {
                return false;
            }
            code = (code << 6u) | (next & 0x3Fu);
        }
        const unsigned int least[] = {0, 0x80, 0x800, 0x10000};
        if (code < least[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += more + 1;
    }
    return true;
}

// A path's name decoded from its %-escapes, or nullopt when an escape or the UTF-8 it
// gives is bad.
std::optional<std::string> Decoded(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '%') {
            out += name[i];
            continue;
        }
        if (i + 2 >= name.size()) {
            return std::nullopt;
        }
        const int high = HexDigit(name[i + 1]);
        const int low = HexDigit(name[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (!IsUtf8(out)) {
        return std::nullopt;
    }
    return out;
}

// A file descriptor, closed with its last owner.
struct OpenFile {
    int fd = -1;
    off_t size = 0;
    std::string real;
    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (fd >= 0) {
            close(fd);
        }
    }
};

// The regular file the names lead to, once it is seen to lie inside `root` with every
// link followed; null when there is none.
std::shared_ptr<OpenFile> OpenInside(const std::string& root,
                                     const std::vector<std::string>& names) {
    std::string path = root;
    for (const std::string& name : names) {
        path += "/" + name;
    }
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) == nullptr ||
        std::string_view(real).rfind(root + "/", 0) != 0) {
        return nullptr;
    }
    // Not following a link at the last name keeps out a link put there since the
    // check; not blocking keeps a named pipe from holding the answer up.
    auto file = std::make_shared<OpenFile>();
    file->fd = open(real, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (file->fd < 0 || fstat(file->fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return nullptr;
    }
    file->size = status.st_size;
    file->real = real;
    return file;
}

void AnswerText(httplib::Response& res, int status, const char* text) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

}  // namespace

std::set<std::string> AcceptedEncodings(std::string_view header) {
    std::set<std::string> taken;
    while (!header.empty()) {
        const size_t comma = header.find(',');
        const std::string_view part = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        const size_t semicolon = part.find(';');
        const std::string name = Lower(Trimmed(part.substr(0, semicolon)));
        bool refused = false;
        std::string_view params =
            semicolon == std::string_view::npos ? std::string_view() : part.substr(semicolon + 1);
        while (!params.empty()) {
            const size_t next = params.find(';');
            const std::string param = Lower(Trimmed(params.substr(0, next)));
            params = next == std::string_view::npos ? std::string_view() : params.substr(next + 1);
            if (param.rfind("q=", 0) == 0) {
                char* end = nullptr;
                const double q = std::strtod(param.c_str() + 2, &end);
                refused = end != param.c_str() + 2 && q == 0.0;
                break;
            }
        }
        if (!name.empty() && !refused) {
            taken.insert(name);
        }
    }
    return taken;
}

std::optional<std::vector<std::string>> PagePathNames(std::string_view target) {
    const size_t end = target.find_first_of("?#");
    const std::string_view raw = target.substr(0, end);
    if (raw.empty() || raw[0] != '/') {
        return std::nullopt;
    }
    std::vector<std::string> names;
    std::string_view rest = raw.substr(1);
    for (;;) {
        const size_t slash = rest.find('/');
        const bool last = slash == std::string_view::npos;
        const std::optional<std::string> name = Decoded(rest.substr(0, slash));
        if (!name || *name == "." || *name == ".." ||
            name->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos ||
            (name->empty() && !last)) {
            return std::nullopt;
        }
        names.push_back(name->empty() ? "index.html" : *name);
        if (last) {
            return names;
        }
        rest = rest.substr(slash + 1);
    }
}

std::string PageContentType(std::string_view name) {
    struct Type {
        std::string_view extension;
        const char* type;
    };
    static constexpr std::array<Type, 8> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
    }};
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash + 1)) {
        const std::string_view extension = name.substr(dot);
        for (const Type& type : kTypes) {
            if (type.extension == extension) {
                return type.type;
            }
        }
    }
    return "application/octet-stream";
}

PageFiles::PageFiles(const std::string& folder) {
    char real[PATH_MAX];
    struct stat status {};
    if (realpath(folder.c_str(), real) == nullptr || stat(real, &status) != 0 ||
        !S_ISDIR(status.st_mode)) {
        throw std::runtime_error("no page folder " + folder);
    }
    root_ = real;
}

void PageFiles::Serve(const httplib::Request& req, httplib::Response& res) const {
    const std::optional<std::vector<std::string>> names = PagePathNames(req.target);
    if (!names) {
        return AnswerText(res, 400, "bad request\n");
    }
    const std::shared_ptr<OpenFile> plain = OpenInside(root_, *names);
    if (plain == nullptr) {
        return AnswerText(res, 404, "not found\n");
    }
    const std::set<std::string> taken = AcceptedEncodings(req.get_header_value("Accept-Encoding"));
    std::shared_ptr<OpenFile> sent = plain;
    const char* encoding = nullptr;
    bool varies = false;
    for (const Encoding& candidate : kEncodings) {
        std::vector<std::string> packedNames = *names;
        packedNames.back() += candidate.suffix;
        std::shared_ptr<OpenFile> packed = OpenInside(root_, packedNames);
        if (packed == nullptr) {
            continue;
        }
        varies = true;
        if (taken.count(candidate.name) != 0 || taken.count("*") != 0) {
            sent = std::move(packed);
            encoding = candidate.name;
            break;
        }
    }
    res.status = 200;
    res.set_header("Cache-Control", "no-cache");
    if (encoding != nullptr) {
        res.set_header("Content-Encoding", encoding);
    }
    if (varies) {
        res.set_header("Vary", "Accept-Encoding");
    }
    const std::string type = PageContentType(plain->real);
    if (sent->size == 0) {
        res.set_content("", type);
        return;
    }
    // Sent through a provider, not as a body: cpp-httplib compresses a text body on the
    // fly, and these are either compressed already or asked for as they are.
    res.set_content_provider(
        static_cast<size_t>(sent->size), type,
        [sent](size_t offset, size_t length, httplib::DataSink& sink) {
            std::array<char, kChunkBytes> buffer;
            const size_t want = std::min(length, buffer.size());
            const ssize_t got = pread(sent->fd, buffer.data(), want, static_cast<off_t>(offset));
            if (got <= 0) {
                return false;  // the file shrank or failed: the answer is cut short
            }
            sink.write(buffer.data(), static_cast<size_t>(got));
            return true;
        });
}
