/*
 * Exercises the net helpers as plain functions and value types: percent encoding and decoding
 * against character sets, query strings built from and parsed into ordered key/value lists, URL
 * parsing, reference resolution and query appending, case-insensitive HTTP header fields, and
 * textual IP address checks. Most tests loop over a table of cases, and SCOPED_TRACE names the
 * input that failed.
 */
#include "host/net/HttpHeaders.h"
#include "host/net/IpAddress.h"
#include "host/net/Url.h"

#include <gtest/gtest.h>

using namespace host::net;

TEST(PercentEncoding, KeepsOnlyTheUnreservedSetForQueryValues)
{
    struct Case {
        std::string in, out;
    };
    for (const auto& c : std::vector<Case>{
             {"abcXYZ019-._~", "abcXYZ019-._~"},
             {"a b", "a%20b"},
             {"a+b=c&d", "a%2Bb%3Dc%26d"},
             {"/?#[]@!$'()*,;:%", "%2F%3F%23%5B%5D%40%21%24%27%28%29%2A%2C%3B%3A%25"},
             {"测试", "%E6%B5%8B%E8%AF%95"},
             {std::string("\x00\xff", 2), "%00%FF"},
         }) {
        SCOPED_TRACE(c.in);
        // Encoding keeps letters, digits and -._~ and escapes every other byte as %XX with
        // upper-case hex, so each multi-byte character becomes one escape per byte and the NUL and
        // 0xFF bytes become %00 and %FF.
        EXPECT_EQ(percentEncode(c.in), c.out);
        // Decoding the expected output must give the input back, so each case checks the round
        // trip; value_or turns a refused decode into a marker that fails the comparison.
        EXPECT_EQ(percentDecode(c.out).value_or("<none>"), c.in);
    }
}

TEST(PercentEncoding, AnAllowedSetCanBeNarrowedForLegacyEscaping)
{
    // A Base64 signature in a query: the generic query set minus the characters that must be escaped.
    auto allowed = CharacterSet::urlQueryAllowed().removing("!*'();:@&=+$,/?%#[]");
    // With + / and = removed from the allowed set, a signature like ab+/c== keeps its letters and
    // escapes those three characters.
    EXPECT_EQ(percentEncode("ab+/c==", allowed), "ab%2B%2Fc%3D%3D");
    // The unnarrowed query set lets / and ? through unchanged.
    EXPECT_EQ(percentEncode("a/b?c", CharacterSet::urlQueryAllowed()), "a/b?c");
}

TEST(PercentEncoding, MalformedEscapesAreRefused)
{
    for (std::string bad : {"%", "%4", "a%zz", "%g0"}) {
        SCOPED_TRACE(bad);
        // A lone %, a cut-off escape and non-hex digits after % all make decoding return no value
        // rather than a partial string.
        EXPECT_FALSE(percentDecode(bad).has_value());
    }
    // The second argument decides whether + stands for a space, as in form-encoded values.
    EXPECT_EQ(percentDecode("a+b", true).value(), "a b");
    EXPECT_EQ(percentDecode("a+b", false).value(), "a+b");
}

TEST(QueryString, BuildsInOrderAndParsesBackLeniently)
{
    QueryItems items{{"b", "2 3"}, {"a", "x&y=z"}, {"empty", ""}, {"中", "文"}};
    auto query = buildQuery(items);
    // Items keep their given order, values are escaped with the strict set (space as %20, & and =
    // escaped), and an empty value still writes its = sign.
    EXPECT_EQ(query, "b=2%203&a=x%26y%3Dz&empty=&%E4%B8%AD=%E6%96%87");
    EXPECT_EQ(parseQuery(query), items);
    // Parsing is lenient: + becomes a space, the empty piece between && is dropped, a key with no
    // = gets an empty value, and a value whose escape cannot be decoded is kept as written.
    EXPECT_EQ(parseQuery("a=1+2&&flag&bad=%zz"), (QueryItems{{"a", "1 2"}, {"flag", ""}, {"bad", "%zz"}}));
}

TEST(UrlParsing, SplitsAnAbsoluteUrl)
{
    auto url = Url::parse("https://user:pw@Example.test:8443/a/b%20c?x=1&y=%2F#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->user(), "user");
    EXPECT_EQ(url->password(), "pw");
    EXPECT_EQ(url->port(), 8443);
    // The path keeps its escapes as written, while queryItems decodes them, so y comes back as /.
    EXPECT_EQ(url->path(), "/a/b%20c");
    EXPECT_EQ(url->query(), "x=1&y=%2F");
    EXPECT_EQ(url->fragment(), "frag");
    EXPECT_EQ(url->queryItems(), (QueryItems{{"x", "1"}, {"y", "/"}}));
    // The origin is compared through host(), so the test does not fix how the host's case is
    // stored; the non-default port 8443 stays in it.
    EXPECT_EQ(url->origin(), "https://" + url->host() + ":8443");

    auto plain = Url::parse("http://127.0.0.1");
    ASSERT_TRUE(plain);
    // A URL with no path gets /, which also appears in toString, and with no port http falls back
    // to 80.
    EXPECT_EQ(plain->path(), "/");
    EXPECT_EQ(plain->effectivePort(), 80);
    EXPECT_EQ(plain->toString(), "http://127.0.0.1/");

    auto v6 = Url::parse("http://[::1]:9/x");
    ASSERT_TRUE(v6);
    // An IPv6 literal keeps its brackets both in host() and in the rebuilt string.
    EXPECT_EQ(v6->host(), "[::1]");
    EXPECT_EQ(v6->toString(), "http://[::1]:9/x");

    // Refused: empty input, no scheme, a relative path, a scheme with no host, and a port above
    // 65535.
    for (std::string bad : {"", "no scheme", "/relative/path", "http://", "http://host:99999/"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Url::parse(bad).has_value());
    }
}

TEST(UrlParsing, ResolvesReferencesAgainstABase)
{
    auto base = Url::parse("http://h.test/opt-app-service/inspection/x?q=1");
    ASSERT_TRUE(base);
    struct Case {
        std::string reference, expected;
    };
    for (const auto& c : std::vector<Case>{
             {"y", "http://h.test/opt-app-service/inspection/y"},
             {"../z?a=b", "http://h.test/opt-app-service/z?a=b"},
             {"/root", "http://h.test/root"},
             {"//other.test/p", "http://other.test/p"},
             {"https://third.test/", "https://third.test/"},
             {"?only=query", "http://h.test/opt-app-service/inspection/x?only=query"},
         }) {
        SCOPED_TRACE(c.reference);
        // A relative reference replaces the base's last path segment, .. drops one more, // keeps
        // only the scheme, a full URL replaces everything, and a bare query keeps the whole base
        // path.
        auto resolved = base->resolve(c.reference);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->toString(), c.expected);
    }
}

TEST(UrlParsing, AppendsQueryItemsToAnExistingQuery)
{
    // Appended items follow the existing a=1 after &, escaped like buildQuery: space as %20, and +
    // / = escaped.
    auto url = Url::parse("http://h.test/p?a=1")->appendingQueryItems({{"serialNo", "F2L X"}, {"sign", "a+b/c="}});
    EXPECT_EQ(url.toString(), "http://h.test/p?a=1&serialNo=F2L%20X&sign=a%2Bb%2Fc%3D");
    // With no query yet, ? is written before the first item.
    EXPECT_EQ(Url::parse("http://h.test/p")->appendingQueryItems({{"k", "v"}}).toString(), "http://h.test/p?k=v");
}

TEST(HttpHeadersTest, NamesCompareWithoutCaseAndSetReplacesEveryCopy)
{
    HttpHeaders headers{{"Content-Type", "text/plain"}, {"X-A", "1"}, {"x-a", "2"}, {"Set-Cookie", "a"}};
    EXPECT_EQ(headers.value("content-type"), "text/plain");
    EXPECT_EQ(headers.values("X-a"), (std::vector<std::string>{"1", "2"}));
    // set matches the name without case and collapses every copy into one field.
    headers.set("X-A", "3");
    EXPECT_EQ(headers.values("x-a"), (std::vector<std::string>{"3"}));
    // After set the fields are Content-Type, X-A=3, Set-Cookie, so index 1 holds the new field,
    // spelled as passed to set.
    EXPECT_EQ(headers.fields()[1], (HttpHeaders::Field{"X-A", "3"})); // kept at the first one's place
    headers.add("set-cookie", "b");
    EXPECT_EQ(headers.values("Set-Cookie").size(), 2u);
    // remove returns how many fields it dropped: the original Set-Cookie and the one added under a
    // lower-case name.
    EXPECT_EQ(headers.remove("SET-COOKIE"), 2u);
    EXPECT_FALSE(headers.contains("set-cookie"));
    // A missing name gives an empty string, not an error.
    EXPECT_EQ(headers.value("missing"), "");
}

TEST(IpAddressTest, LoopbackAndSubnetMembership)
{
    EXPECT_TRUE(isLoopbackAddress("127.0.0.1"));
    EXPECT_TRUE(isLoopbackAddress("127.8.9.10"));
    EXPECT_TRUE(isLoopbackAddress("::1"));
    EXPECT_TRUE(isLoopbackAddress("::ffff:127.0.0.1"));
    EXPECT_FALSE(isLoopbackAddress("192.168.1.1"));
    EXPECT_FALSE(isLoopbackAddress("localhost")); // names are not addresses

    struct Case {
        std::string address, network;
        int prefix;
        bool inside;
    };
    for (const auto& c : std::vector<Case>{
             {"192.168.31.7", "192.168.31.0", 24, true},
             {"192.168.32.7", "192.168.31.0", 24, false},
             {"10.1.2.3", "10.0.0.0", 8, true},
             {"10.1.2.3", "10.0.0.0", 16, false},
             {"172.16.5.4", "172.16.0.0", 12, true},
             {"::ffff:192.168.31.9", "192.168.31.0", 24, true},
             {"192.168.31.7", "192.168.31.7", 32, true},
             {"1.2.3.4", "9.9.9.9", 0, true},
             {"fe80::1", "fe80::", 64, true},
             {"fe80::1", "192.168.31.0", 24, false},
             {"not an address", "192.168.31.0", 24, false},
             {"192.168.31.7", "192.168.31.0", 33, false},
         }) {
        SCOPED_TRACE(c.address + " in " + c.network + "/" + std::to_string(c.prefix));
        EXPECT_EQ(isAddressInSubnet(c.address, c.network, c.prefix), c.inside);
    }
    // This overload takes a dotted mask instead of a prefix length; the network's host bits, the
    // trailing .1, do not matter.
    EXPECT_TRUE(isAddressInSubnet("192.168.31.200", "192.168.31.1", "255.255.255.0"));
    EXPECT_FALSE(isAddressInSubnet("192.168.30.200", "192.168.31.1", "255.255.255.0"));
    EXPECT_FALSE(isAddressInSubnet("192.168.31.200", "192.168.31.1", "255.0.255.0")); // not contiguous
}
