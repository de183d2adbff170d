// The text form: how values print and how texts scan back, as the host shows and reads them.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

#include "gradient/gradient_text.h"
#include "gradient_host_fixture.h"

namespace {

// Positive float infinity: the printf table prints it as "inf", and a scanned number beyond float
// range, such as 1e99, becomes it.
constexpr float Inf = std::numeric_limits<float>::infinity();
// The printed text of BlackToWhite, 58 characters. A named mode is followed by two spaces, so a
// scan must accept runs of blanks between tokens.
const std::string NoiseDefault = "Gradient t 0 sin  r 0 g 0 b 0 a 1 t 1 sin  r 1 g 1 b 1 a 1";

// Numbers as printf's %g with precision 6 writes the float widened to double.
TEST(GradientToText, NumbersAsPrintfG6) {
    // One float and the exact text %g gives for it. The same text is expected twice in the printed
    // line, because the value is used as both the position and the red channel.
    struct Case {
        float value;
        const char* text;
    };
    // Rounding cases: 1/3 keeps six digits as 0.333333 and 1e-05 switches to exponent form.
    // 123456.5 keeps six digits as 123456, while 999999.5 rounds up to seven digits and so becomes
    // 1e+06.
    const Case cases[] = {
        {0.0f, "0"},          {-0.0f, "-0"},
        {1.0f, "1"},          {0.5f, "0.5"},
        {0.7f, "0.7"},        {1.0f / 3.0f, "0.333333"},
        {1e-5f, "1e-05"},     {1234567.0f, "1.23457e+06"},
        {-0.25f, "-0.25"},    {100000.0f, "100000"},
        {1e-4f, "0.0001"},    {123456.5f, "123456"},
        {999999.5f, "1e+06"}, {Inf, "inf"},
    };
    // Each case builds a one-stop gradient, so the printed line holds exactly one record.
    for (const Case& c : cases) {
        Gradient gradient;
        gradient[c.value] = GradientStop{GradientMode::linear, c.value, 0, 0, 1};
        // "linear" is followed by two spaces before "r": the printer writes a space after the mode
        // name and another before the red keyword.
        const std::string expected =
            std::string("Gradient t ") + c.text + " linear  r " + c.text + " g 0 b 0 a 1";
        EXPECT_EQ(GradientToText(gradient), expected);
        char reference[64];
        // The double is formatted by the C library in the test's own locale, so a platform whose
        // printf differs fails here, not in the gradient check above.
        std::snprintf(reference, sizeof reference, "%g", static_cast<double>(c.value));
        EXPECT_STREQ(reference, c.text) << "the table itself follows printf";
    }
}

// Modes 0, 1 and 2 print as linear, sin and edge. Any other value, here 5 and -1, prints no name
// and no extra space, so its record reads "t 0.75 r ...".
TEST(GradientToText, ModeNamesAndUnnamedModes) {
    Gradient gradient;
    gradient[0.0f] = GradientStop{GradientMode::linear, 0, 0, 0, 1};
    gradient[0.25f] = GradientStop{GradientMode::sin, 0, 0, 0, 1};
    gradient[0.5f] = GradientStop{GradientMode::edge, 0, 0, 0, 1};
    gradient[0.75f] = GradientStop{static_cast<GradientMode>(5), 0, 0, 0, 1};
    gradient[1.0f] = GradientStop{static_cast<GradientMode>(-1), 0, 0, 0, 1};
    EXPECT_EQ(GradientToText(gradient),
              "Gradient t 0 linear  r 0 g 0 b 0 a 1 t 0.25 sin  r 0 g 0 b 0 a 1"
              " t 0.5 edge  r 0 g 0 b 0 a 1 t 0.75 r 0 g 0 b 0 a 1 t 1 r 0 g 0 b 0 a 1");
    // A gradient without stops prints the header word alone.
    EXPECT_EQ(GradientToText(Gradient{}), "Gradient");
}

// Printing and scanning through the host.
class TextForm : public GradientHostTest {
  protected:
    // Scans `text` from a buffer of exactly `size` bytes (no terminator unless counted).
    PF_Err Scan(const std::string& text, PF_ArbitraryH* value) {
        // The buffer holds exactly the text's bytes and no terminator, so the scanner must stop at
        // the count it is given. For an empty text, make_unique of zero elements still yields a
        // non-null pointer.
        auto buffer = std::make_unique<char[]>(text.size());
        std::copy(text.begin(), text.end(), buffer.get());
        return values_.Scan(buffer.get(), static_cast<A_u_long>(text.size()), value);
    }
};

// PrintSize counts the terminating NUL: 58 characters plus 1 gives 59.
TEST_F(TextForm, NoiseDefaultPrintsItsFiftyEightCharacters) {
    PF_ArbitraryH value = Make(BlackToWhite);
    A_u_long size = 0;
    ASSERT_EQ(values_.PrintSize(value, &size), PF_Err_NONE);
    EXPECT_EQ(size, 59u);
    ASSERT_EQ(NoiseDefault.size(), 58u);

    // The '#' fill is a sentinel. Any byte written beyond what Print should write stays visible in
    // the 80-byte buffer.
    std::vector<char> buffer(80, '#');
    // Print accepts only the size that PrintSize reported.
    ASSERT_EQ(values_.Print(value, 59, buffer.data()), PF_Err_NONE);
    EXPECT_EQ(std::string(buffer.data()), NoiseDefault);
    EXPECT_EQ(buffer[58], '\0');
    EXPECT_EQ(buffer[59], '#') << "exactly 59 bytes copied";

    // A size one short, one long or zero is refused with 514 (UNRECOGNIZED_PARAM_TYPE), and the
    // buffer is left exactly as filled.
    for (const A_u_long wrong : {58u, 60u, 0u}) {
        std::vector<char> untouched(80, '#');
        EXPECT_EQ(values_.Print(value, wrong, untouched.data()), PF_Err_UNRECOGNIZED_PARAM_TYPE);
        EXPECT_EQ(untouched, std::vector<char>(80, '#')) << wrong;
    }
    Dispose(value);
}

TEST_F(TextForm, EmptyValuePrintsGradient) {
    PF_ArbitraryH value = Make({});
    A_u_long size = 0;
    ASSERT_EQ(values_.PrintSize(value, &size), PF_Err_NONE);
    // 9 is the 8 letters of "Gradient" plus the NUL.
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(Text(value), "Gradient");
    Dispose(value);
}

// The record printed for mode 5 has no mode name, which a scan treats like MissingModeName. The
// failed scan still hands out a value, so that value is disposed too.
TEST_F(TextForm, UnnamedModePrintsWithoutNameAndDoesNotScanBack) {
    PF_ArbitraryH value = Make({{0.5f, 5, 1, 0, 0, 1}});
    const std::string text = Text(value);
    EXPECT_EQ(text, "Gradient t 0.5 r 1 g 0 b 0 a 1");
    PF_ArbitraryH scanned = nullptr;
    // The scan fails at the record, after the header has cleared the default stops.
    EXPECT_EQ(Scan(text, &scanned), PF_Err_UNRECOGNIZED_PARAM_TYPE);
    Dispose(scanned);
    Dispose(value);
}

// What a scan answers and leaves in the new value. A scan replaces the new value's default
// stops with the stops of the text.
struct ScanCase {
    // Doubles as the gtest case name, through PrintTo and the naming lambda.
    const char* name;
    std::string text;
    // The answer the scan must give; on error the value is still created.
    PF_Err err;
    // The stops the value holds afterwards, even when the scan failed. They show how far the scan
    // got before stopping.
    std::vector<FlatStop> stops;
};
// Makes failure messages show the case name rather than a byte dump of the struct.
void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}

class Scan : public TextForm, public ::testing::WithParamInterface<ScanCase> {};

// Each case, passing or failing, must leave a non-null value. Before a valid header the value
// keeps its default WhiteToWhite stops. After the header they are cleared, and every complete
// record read before an error stays.
TEST_P(Scan, LeavesTheExpectedValue) {
    const ScanCase& c = GetParam();
    PF_ArbitraryH value = nullptr;
    // Qualified, because inside this class the name Scan refers to the class itself rather than
    // the fixture's member.
    EXPECT_EQ(TextForm::Scan(c.text, &value), c.err);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(Stops(value), c.stops);
    Dispose(value);
}

// Mode 2 is edge, as the scan cases that name "edge" and expect Mid show.
const FlatStop Mid{0.5f, 2, 0.25f, 0.5f, 0.75f, 1};

// Error cases show the rules. Trailing blanks are an error, and mode names are case-sensitive and
// must be given. Keywords come in the order r, g, b, a. nan and hex floats are refused. A text
// ending right after "a" gives alpha 1, and a NUL ends the text without error.
INSTANTIATE_TEST_SUITE_P(
    Cases, Scan,
    ::testing::Values(
        ScanCase{"NoiseDefault", NoiseDefault, PF_Err_NONE, BlackToWhite},
        ScanCase{"HeaderAloneIsEmpty", "Gradient", PF_Err_NONE, {}},
        ScanCase{"OneStopReplacesTheDefault",
                 "Gradient t 0.5 edge r 0.25 g 0.5 b 0.75 a 1",
                 PF_Err_NONE,
                 {Mid}},
        ScanCase{"AnyWhiteSpaceBetweenTokens",
                 "  \t\nGradient\r\n\tt\v0.5\fedge r 0.25 g 0.5 b 0.75 a 1",
                 PF_Err_NONE,
                 {Mid}},
        ScanCase{"EndsAfterAlphaKeywordAlphaIsOne",
                 "Gradient t 0.5 edge r 0.25 g 0.5 b 0.75 a",
                 PF_Err_NONE,
                 {{0.5f, 2, 0.25f, 0.5f, 0.75f, 1}}},
        ScanCase{
            "NumberForms",
            "Gradient t +.5 linear r 5e-1 g 1. b -0 a 2.5E+0 t 1e99 sin r 1e-99 g -1e99 b 0 a 1",
            PF_Err_NONE,
            {{0.5f, 0, 0.5f, 1, -0.0f, 2.5f}, {Inf, 1, 0, -Inf, 0, 1}}},
        ScanCase{"LaterStopAtSamePositionWins",
                 "Gradient t 0.5 sin r 1 g 1 b 1 a 1 t 0.5 edge r 0.25 g 0.5 b 0.75 a 1",
                 PF_Err_NONE,
                 {Mid}},
        ScanCase{"BlankAfterTheLastNumber", NoiseDefault + " ", PF_Err_UNRECOGNIZED_PARAM_TYPE,
                 BlackToWhite},
        ScanCase{"BlankAfterTheHeader", "Gradient ", PF_Err_UNRECOGNIZED_PARAM_TYPE, {}},
        ScanCase{"ModeNameInCapitals",
                 "Gradient t 0.5 SIN r 0 g 0 b 0 a 1",
                 PF_Err_UNRECOGNIZED_PARAM_TYPE,
                 {}},
        ScanCase{"WrongHeader", "gradient t 0.5 sin r 0 g 0 b 0 a 1",
                 PF_Err_UNRECOGNIZED_PARAM_TYPE, WhiteToWhite},
        ScanCase{"EmptyText", "", PF_Err_UNRECOGNIZED_PARAM_TYPE, WhiteToWhite},
        ScanCase{"KeywordsOutOfOrder",
                 "Gradient t 0.5 sin g 0 r 0 b 0 a 1",
                 PF_Err_UNRECOGNIZED_PARAM_TYPE,
                 {}},
        ScanCase{"MissingModeName",
                 "Gradient t 0.5 r 0 g 0 b 0 a 1",
                 PF_Err_UNRECOGNIZED_PARAM_TYPE,
                 {}},
        ScanCase{
            "NotANumber", "Gradient t nan sin r 0 g 0 b 0 a 1", PF_Err_UNRECOGNIZED_PARAM_TYPE, {}},
        ScanCase{"HexNumber",
                 "Gradient t 0x1p-1 sin r 0 g 0 b 0 a 1",
                 PF_Err_UNRECOGNIZED_PARAM_TYPE,
                 {}},
        ScanCase{"EndsAfterRedKeyword", "Gradient t 0.5 sin r", PF_Err_UNRECOGNIZED_PARAM_TYPE, {}},
        ScanCase{"BadSecondRecordKeepsTheFirst",
                 "Gradient t 0.5 edge r 0.25 g 0.5 b 0.75 a 1 t 1 sin r 1 g 1 b 1 x 1",
                 PF_Err_UNRECOGNIZED_PARAM_TYPE,
                 {Mid}},
        ScanCase{"TextAfterTheAlphaKeyword",
                 "Gradient t 0.5 edge r 0.25 g 0.5 b 0.75 a x",
                 PF_Err_UNRECOGNIZED_PARAM_TYPE,
                 {{0.5f, 2, 0.25f, 0.5f, 0.75f, 1}}},
        ScanCase{"StopsAtTheFirstNul",
                 "Gradient t 0.5 edge r 0.25 g 0.5 b 0.75 a 1" + std::string(1, '\0') + " junk",
                 PF_Err_NONE,
                 {Mid}}),
    [](const auto& info) { return std::string(info.param.name); });

// The scanner must trust the count, not look for a terminator.
TEST_F(TextForm, ReadsOnlyTheBytesItIsGiven) {
    // The count ends the text inside the last record: the alpha number is not seen.
    const std::string text = "Gradient t 0.5 edge r 0.25 g 0.5 b 0.75 a 0.125";
    PF_ArbitraryH value = nullptr;
    // Six bytes cut " 0.125", so the text ends right after "a" and alpha takes the value 1, as in
    // EndsAfterAlphaKeywordAlphaIsOne.
    ASSERT_EQ(values_.Scan(text.data(), static_cast<A_u_long>(text.size() - 6), &value),
              PF_Err_NONE);
    EXPECT_EQ(Stops(value), (std::vector<FlatStop>{{0.5f, 2, 0.25f, 0.5f, 0.75f, 1}}));
    Dispose(value);
    // A null text with a count is an empty text.
    ASSERT_EQ(values_.Scan(nullptr, 100, &value), PF_Err_UNRECOGNIZED_PARAM_TYPE);
    Dispose(value);
}

// A printed value scans back to the same stops, to 6 significant digits.
TEST_F(TextForm, RandomValuesPrintAndScanBack) {
    // A fixed seed makes every run draw the same 200 gradients.
    std::mt19937 random(1214);
    // The range reaches beyond 0 and 1, so positions and channels outside the unit interval are
    // printed too.
    std::uniform_real_distribution<float> unit(-0.5f, 1.5f);
    std::uniform_real_distribution<float> exponent(-12.0f, 12.0f);
    for (int round = 0; round < 200; ++round) {
        std::map<float, FlatStop> stops;
        // Between 0 and 9 stops, so empty gradients are covered.
        const int count = static_cast<int>(random() % 10);
        for (int i = 0; i < count; ++i) {
            const float position = unit(random);
            float channels[4];
            for (float& channel : channels) {
                // About one channel in four is scaled by a power of ten between 1e-12 and 1e12,
                // which forces %g into exponent form.
                channel = random() % 4 == 0 ? unit(random) * std::pow(10.0f, exponent(random))
                                            : unit(random);
            }
            // Keying by position removes duplicates before the value is made. Modes are drawn from
            // 0 to 2 only, because unnamed modes do not scan back.
            stops[position] = FlatStop{position,    static_cast<int32_t>(random() % 3),
                                       channels[0], channels[1],
                                       channels[2], channels[3]};
        }
        std::vector<FlatStop> given, expected;
        for (const auto& [position, stop] : stops) {
            given.push_back(stop);
            // What 6 significant digits keep: the nearest float of the printed number.
            auto kept = [](float v) {
                char text[32];
                std::snprintf(text, sizeof text, "%.6g", static_cast<double>(v));
                return std::strtof(text, nullptr);
            };
            expected.push_back(FlatStop{kept(stop.position), stop.mode, kept(stop.r), kept(stop.g),
                                        kept(stop.b), kept(stop.a)});
        }
        // Positions that round to the same printed number become one stop (the later).
        std::map<float, FlatStop> merged;
        for (const FlatStop& stop : expected) {
            merged[stop.position] = stop;
        }
        expected.clear();
        for (const auto& [position, stop] : merged) {
            expected.push_back(stop);
        }

        PF_ArbitraryH value = Make(given);
        const std::string text = Text(value);
        PF_ArbitraryH scanned = nullptr;
        // The host passes the text with its terminating NUL, as print handed it out.
        EXPECT_EQ(values_.Scan(text.c_str(), static_cast<A_u_long>(text.size() + 1), &scanned),
                  PF_Err_NONE)
            << text;
        EXPECT_EQ(Stops(scanned), expected) << text;
        Dispose(value);
        Dispose(scanned);
    }
}

// A host running in a locale with a decimal comma still writes and reads "0.5".
TEST_F(TextForm, IndependentOfTheDecimalCommaLocale) {
    // A null locale argument only queries the current setting.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied, because the string setlocale returns may be overwritten by the next setlocale call.
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no de_DE.UTF-8 locale here";
    }
    char probe[16];
    // Confirms that the locale really writes a decimal comma; otherwise the test would prove
    // nothing.
    std::snprintf(probe, sizeof probe, "%g", 0.5);
    EXPECT_STREQ(probe, "0,5") << "the locale does use a decimal comma";

    PF_ArbitraryH value = Make({Mid});
    const std::string text = Text(value);
    PF_ArbitraryH scanned = nullptr;
    const PF_Err err = Scan(text, &scanned);
    // Restored right after the calls that must run under the comma locale, so the checks and later
    // tests run in the previous locale.
    std::setlocale(LC_ALL, saved.c_str());

    // A decimal point, not a comma, although printf in this locale writes "0,5".
    EXPECT_EQ(text, "Gradient t 0.5 edge  r 0.25 g 0.5 b 0.75 a 1");
    EXPECT_EQ(err, PF_Err_NONE);
    EXPECT_EQ(Stops(scanned), std::vector<FlatStop>{Mid});
    Dispose(value);
    Dispose(scanned);
}

}  // namespace
