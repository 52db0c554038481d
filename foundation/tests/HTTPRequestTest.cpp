/*
 * Tests HTTPRequest's accessors, its binary stream form and the multipart/form-data request
 * builder. The stream form is written with VectorStreamWrapper and read back into a fresh request.
 * Hand-written byte sequences check how reading treats a repeated header and a header count larger
 * than the data. The multipart tests compare whole bodies byte for byte. Each request gets a
 * random boundary, so WithBoundary first rewrites the expected text with the boundary taken from
 * the request's own body.
 */
#include "foundation/http/HTTPRequest.h"
#include "foundation/http/MultipartFormData.h"

#include <gtest/gtest.h>

#include "foundation/fs/VectorStreamWrapper.h"
#include "foundation/log/LogCapture.h"

#include <string>
#include <vector>

namespace talvo {
namespace {

using namespace std::string_literals;

TEST(HTTPRequest, MethodNamesAndConstruction) {
    EXPECT_EQ(HTTPMethodName(HTTPMethod::Get), "GET");
    EXPECT_EQ(HTTPMethodName(HTTPMethod::Post), "POST");
    // The raw method value 2 also names itself POST.
    EXPECT_EQ(HTTPMethodName(static_cast<HTTPMethod>(2)), "POST");

    // The arguments are URL, method, headers and body, in that order.
    HTTPRequest r("http://h/x", HTTPMethod::Post, {{"A", "1"}}, "body");
    EXPECT_EQ(r.GetUrl(), "http://h/x");
    EXPECT_EQ(r.GetMethod(), HTTPMethod::Post);
    EXPECT_EQ(r.GetHeaders(), (HTTPHeaders{{"A", "1"}}));
    EXPECT_EQ(r.GetBody(), "body");
    // The flag stays false unless SetFlag is called.
    EXPECT_FALSE(r.GetFlag());
}

TEST(HTTPRequest, StreamFormRoundTrip) {
    // The body is built with an explicit length, so its embedded NUL is kept. This shows the
    // stream form stores the body by length and does not stop at a NUL.
    HTTPRequest written("http://h/x?a=1", HTTPMethod::Post, {{"A", "1"}, {"B", ""}}, std::string("b\0dy", 4));
    written.SetFlag(true);
    std::vector<uint8_t> bytes;
    VectorStreamWrapper out(bytes);
    EXPECT_TRUE(out << written);

    VectorStreamWrapper in(bytes);
    HTTPRequest read;
    EXPECT_TRUE(in >> read);
    EXPECT_EQ(read.GetUrl(), written.GetUrl());
    EXPECT_EQ(read.GetMethod(), HTTPMethod::Post);
    EXPECT_EQ(read.GetHeaders(), written.GetHeaders());
    EXPECT_EQ(read.GetBody(), written.GetBody());
    // The flag was set before writing but reads back false, so it is not part of the stream form.
    EXPECT_FALSE(read.GetFlag());
    // The reader consumed exactly the bytes the writer produced.
    EXPECT_EQ(in.GetPosition(), static_cast<int64_t>(bytes.size()));
}

TEST(HTTPRequest, StreamFormRepeatedHeaderAndTruncation) {
    std::vector<uint8_t> bytes;
    VectorStreamWrapper out(bytes);
    // Writes by hand the layout the reader expects: the URL string, the method as int32, the
    // header count as int32, that many name and value strings, and then the body string.
    out.WriteString("u");
    out.WriteInt32(static_cast<int32_t>(HTTPMethod::Get));
    out.WriteInt32(2);
    for (const char* value : {"first", "second"}) {
        out.WriteString("X");
        out.WriteString(value);
    }
    out.WriteString("");
    {
        VectorStreamWrapper in(bytes);
        HTTPRequest read;
        EXPECT_TRUE(in >> read);
        // When one name has two values, the later value is kept.
        EXPECT_EQ(read.GetHeaders(), (HTTPHeaders{{"X", "second"}}));
    }

    // A header count far beyond the data must neither be trusted nor spin.
    std::vector<uint8_t> truncated;
    VectorStreamWrapper bad(truncated);
    bad.WriteString("u");
    bad.WriteInt32(static_cast<int32_t>(HTTPMethod::Get));
    // Claims about two billion headers but supplies only one name, so the reader reaches the end
    // of the data inside the headers.
    bad.WriteInt32(0x7fffffff);
    bad.WriteString("X");
    VectorStreamWrapper in(truncated);
    HTTPRequest read;
    log::LogCapture capture;
    // Reading fails and logs exactly one error.
    EXPECT_FALSE(in >> read);
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"HTTPRequest: the stream ended inside a request"});
    // Fields read before the failure stay set, so the URL is already filled in.
    EXPECT_EQ(read.GetUrl(), "u");
}

// The expected text with the fixed part of the boundary replaced by the request's whole boundary,
// which is random per request.
std::string WithBoundary(const std::string& expected, const HTTPRequest& r) {
    const std::string& body = r.GetBody();
    // The body starts with two dashes, then the boundary, then the first CRLF. The boundary is
    // therefore the text from offset 2 up to that CRLF.
    const std::string boundary = body.substr(2, body.find("\r\n") - 2);
    std::string out;
    // Copies the expected text, replacing each occurrence of kMultipartBoundary with the full
    // boundary. Once no occurrence is found, substr with npos copies the rest and the loop
    // returns.
    for (std::size_t at = 0;;) {
        const std::size_t found = expected.find(kMultipartBoundary, at);
        out += expected.substr(at, found - at);
        if (found == std::string::npos) return out;
        out += boundary;
        at = found + std::string(kMultipartBoundary).size();
    }
}

TEST(MultipartFormData, EveryRequestHasItsOwnUnguessableBoundary) {
    const HTTPRequest a = MakeMultipartFormDataRequest("u", {}, {}, "f", "", {});
    const HTTPRequest b = MakeMultipartFormDataRequest("u", {}, {}, "f", "", {});
    const std::string type = a.GetHeaders().at("Content-Type");
    // The Content-Type value is the fixed prefix followed by exactly 32 more characters. Two
    // requests built from identical inputs still get different values.
    EXPECT_EQ(type.rfind("multipart/form-data; boundary=0xKhTmLbOuNdArY-", 0), 0u) << type;
    EXPECT_EQ(type.size(), std::string("multipart/form-data; boundary=0xKhTmLbOuNdArY-").size() + 32);
    EXPECT_NE(type, b.GetHeaders().at("Content-Type"));
    // The boundary after '=' sits at offset 2 of the body, right after the leading dashes.
    EXPECT_EQ(a.GetBody().find(type.substr(type.find('=') + 1)), 2u) << "the body uses the header's boundary";
}

TEST(MultipartFormData, ExactBytes) {
    std::vector<uint8_t> data = {'x', 0, 'y'};
    // The fields are given b first, yet the body lists a before b, and the file part follows them.
    HTTPRequest r = MakeMultipartFormDataRequest("http://h/up", {{"b", "2"}, {"a", "1"}}, {{"X-Key", "k"}}, "file",
                                                 "f.bin", data);
    EXPECT_EQ(r.GetUrl(), "http://h/up");
    EXPECT_EQ(r.GetMethod(), HTTPMethod::Post);
    // The caller's X-Key header is kept, and a Content-Type carrying the boundary is added.
    EXPECT_EQ(r.GetHeaders(),
              (HTTPHeaders{{"X-Key", "k"},
                           {"Content-Type", WithBoundary("multipart/form-data; boundary=0xKhTmLbOuNdArY", r)}}));
    // The s suffix makes the expected literal a std::string, so the NUL inside the file data is
    // not taken as its end.
    EXPECT_EQ(r.GetBody(),
              WithBoundary("--0xKhTmLbOuNdArY\r\n"
              "Content-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
              "--0xKhTmLbOuNdArY\r\n"
              "Content-Disposition: form-data; name=\"b\"\r\n\r\n2\r\n"
              "--0xKhTmLbOuNdArY\r\n"
              "Content-Disposition: form-data; name=\"file\"; filename=\"f.bin\"\r\n"
              "Content-Type: application/octet-stream\r\n\r\n"
              "x\0y"
              "\r\n--0xKhTmLbOuNdArY--\r\n"s, r));
}

TEST(MultipartFormData, NoFieldsEmptyFileAndGivenContentType) {
    HTTPRequest r = MakeMultipartFormDataRequest("u", {}, {{"Content-Type", "text/plain"}, {"content-type", "x"}},
                                                 "f", "", {});
    // A Content-Type given by the caller is kept unchanged instead of being replaced.
    EXPECT_EQ(r.GetHeaders().at("Content-Type"), "text/plain");
    EXPECT_EQ(r.GetHeaders().at("content-type"), "x");
    // With no fields and an empty file, the body holds only the file part. It has an empty
    // filename and no bytes between its headers and the closing boundary.
    EXPECT_EQ(r.GetBody(),
              WithBoundary("--0xKhTmLbOuNdArY\r\n"
              "Content-Disposition: form-data; name=\"f\"; filename=\"\"\r\n"
              "Content-Type: application/octet-stream\r\n\r\n"
              "\r\n--0xKhTmLbOuNdArY--\r\n", r));

    // Only the exact name Content-Type counts as given. With just content-type present, the
    // builder still adds its own multipart Content-Type beside it.
    HTTPRequest lower = MakeMultipartFormDataRequest("u", {}, {{"content-type", "x"}}, "f", "", {});
    EXPECT_EQ(lower.GetHeaders().at("Content-Type"),
              WithBoundary("multipart/form-data; boundary=0xKhTmLbOuNdArY", lower));
    EXPECT_EQ(lower.GetHeaders().at("content-type"), "x");
}

TEST(MultipartFormData, NamesCannotBreakOutOfTheirHeader) {
    // Names and filenames go inside quoted header parameters, so quote, CR and LF in them come out
    // as %22, %0D and %0A. The field value keeps its CR LF unchanged in the body.
    HTTPRequest r = MakeMultipartFormDataRequest(
        "u", {{"n\"\r\nX-Evil: 1", "v\r\nkept"}}, {}, "f\"; filename=\"other", "a\r\nContent-Type: text/html\r\n\r\n<b>",
        {});
    EXPECT_EQ(r.GetBody(),
              WithBoundary("--0xKhTmLbOuNdArY\r\n"
              "Content-Disposition: form-data; name=\"n%22%0D%0AX-Evil: 1\"\r\n\r\nv\r\nkept\r\n"
              "--0xKhTmLbOuNdArY\r\n"
              "Content-Disposition: form-data; name=\"f%22; filename=%22other\"; "
              "filename=\"a%0D%0AContent-Type: text/html%0D%0A%0D%0A<b>\"\r\n"
              "Content-Type: application/octet-stream\r\n\r\n"
              "\r\n--0xKhTmLbOuNdArY--\r\n", r));
}

}  // namespace
}  // namespace talvo
