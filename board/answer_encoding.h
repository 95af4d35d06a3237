// An answer compressed by the board itself, once, at a level quick enough for every
// request. cpp-httplib would otherwise compress each text answer on the fly with
// Brotli at its slowest level: 25 ms for a listing of 50 entries.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

// A body with its Brotli and gzip copies.
struct EncodedBody {
    std::string plain;
    std::string brotli;
    std::string gzip;
};

// `plain` with its copies made (Brotli quality 2, gzip level 6).
std::shared_ptr<const EncodedBody> EncodeBody(std::string plain);

// Answers 200 with `body` as `type`: its Brotli copy to a request that accepts br, else
// its gzip copy to one that accepts gzip, else as it is; each answer says Vary:
// Accept-Encoding. The body is sent through a provider, which cpp-httplib leaves as it is.
void SendEncoded(const httplib::Request& req, httplib::Response& res,
                 const std::shared_ptr<const EncodedBody>& body, const char* type);

// The same for an answer made for one request: only the copy it takes is made.
void SendEncoded(const httplib::Request& req, httplib::Response& res, std::string plain,
                 const char* type);
