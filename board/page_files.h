// The page's files served beside the API (--page), as the page's own loopback server
// serves them: GET and HEAD, only regular files inside the folder once every link is
// followed, and a compressed copy (NAME.br, NAME.gz) to a request that accepts it.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

// The encodings an Accept-Encoding header takes, in lower case; a q of 0 refuses one.
std::set<std::string> AcceptedEncodings(std::string_view header);

// The names of a request target's path, decoded, or nullopt when it is malformed: not
// starting with a slash, a bad escape or UTF-8, `.` or `..`, an empty name but the last
// (which stands for index.html), or a name holding a slash, a backslash or a NUL once
// decoded. The query is left out.
std::optional<std::vector<std::string>> PagePathNames(std::string_view target);

// The Content-Type of a page's file by its name's extension.
std::string PageContentType(std::string_view name);

class PageFiles {
public:
    // Serves the folder `folder`; throws when it is not one.
    explicit PageFiles(const std::string& folder);

    // Answers a GET or HEAD of the page: 200 with the file (or its compressed copy),
    // 400 for a malformed path, 404 for anything not a regular file inside the folder.
    void Serve(const httplib::Request& req, httplib::Response& res) const;

private:
    std::string root_;  // the folder's real path
};
