// The board's own compression of its bigger answers (the listings), through libbrotlienc
// and zlib, made once for each listing kept and sent as it is.
#include "board/answer_encoding.h"

#include <brotli/encode.h>
#include <httplib.h>
#include <zlib.h>

#include <set>
#include <stdexcept>
#include <string_view>

#include "board/page_files.h"

namespace {

// Brotli's quality 2 packs a listing of 50 entries (15 KB) into 965 bytes in under a tenth
// of a millisecond, smaller than gzip's 1,118 and than quality 4's. From quality 4 up
// the encoder's larger tables stay behind in each thread's allocator: 30 to 60 MB
// more for the board after the benchmark's loads. Quality 11 takes 25 ms.
constexpr int kBrotliQuality = 2;
// A window of 256 KB holds the largest listing whole (100 entries, about 30 KB).
constexpr int kBrotliWindowBits = 18;
constexpr int kGzipLevel = 6;

std::string Brotli(std::string_view text) {
    size_t size = BrotliEncoderMaxCompressedSize(text.size());
    std::string out(size == 0 ? text.size() + 1024 : size, '\0');
    size = out.size();
    if (BrotliEncoderCompress(kBrotliQuality, kBrotliWindowBits, BROTLI_MODE_TEXT, text.size(),
                              reinterpret_cast<const uint8_t*>(text.data()), &size,
                              reinterpret_cast<uint8_t*>(out.data())) == BROTLI_FALSE) {
        throw std::runtime_error("brotli failed");
    }
    out.resize(size);
    return out;
}

std::string Gzip(std::string_view text) {
    z_stream stream{};
    // 15 window bits, and 16 for gzip's header and trailer rather than zlib's.
    if (deflateInit2(&stream, kGzipLevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("gzip failed");
    }
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        throw std::runtime_error("gzip failed");
    }
    out.resize(stream.total_out);
    return out;
}

}  // namespace

std::shared_ptr<const EncodedBody> EncodeBody(std::string plain) {
    auto body = std::make_shared<EncodedBody>();
    body->brotli = Brotli(plain);
    body->gzip = Gzip(plain);
    body->plain = std::move(plain);
    return body;
}

namespace {

// The encoding a request takes of those the board makes: br, gzip, or none (null).
const char* TakenEncoding(const httplib::Request& req) {
    const std::set<std::string> taken = AcceptedEncodings(req.get_header_value("Accept-Encoding"));
    for (const char* name : {"br", "gzip"}) {
        if (taken.count(name) != 0 || taken.count("*") != 0) {
            return name;
        }
    }
    return nullptr;
}

void Send(httplib::Response& res, const char* encoding,
          const std::shared_ptr<const EncodedBody>& body, const std::string& sent,
          const char* type) {
    res.status = 200;
    if (encoding != nullptr) {
        res.set_header("Content-Encoding", encoding);
    }
    res.set_header("Vary", "Accept-Encoding");
    res.set_content_provider(sent.size(), type,
                             [body, &sent](size_t offset, size_t length, httplib::DataSink& sink) {
                                 sink.write(sent.data() + offset, length);
                                 return true;
                             });
}

}  // namespace

void SendEncoded(const httplib::Request& req, httplib::Response& res,
                 const std::shared_ptr<const EncodedBody>& body, const char* type) {
    const char* encoding = TakenEncoding(req);
    const std::string& sent = encoding == nullptr                  ? body->plain
                              : std::string_view(encoding) == "br" ? body->brotli
                                                                   : body->gzip;
    Send(res, encoding, body, sent, type);
}

void SendEncoded(const httplib::Request& req, httplib::Response& res, std::string plain,
                 const char* type) {
    const char* encoding = TakenEncoding(req);
    auto body = std::make_shared<EncodedBody>();
    if (encoding == nullptr) {
        body->plain = std::move(plain);
    } else if (std::string_view(encoding) == "br") {
        body->brotli = Brotli(plain);
    } else {
        body->gzip = Gzip(plain);
    }
    const std::string& sent = encoding == nullptr                  ? body->plain
                              : std::string_view(encoding) == "br" ? body->brotli
                                                                   : body->gzip;
    Send(res, encoding, body, sent, type);
}
