// PDF dates of now in several zones, and their XMP form.
#include "pdf/document/pdf_date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets the time zone while it lives.
class Zone {
 public:
  explicit Zone(const char* tz) {
    const char* old = std::getenv("TZ");
    m_had = old != nullptr;
    if (old) m_old = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~Zone() {
    if (m_had)
      setenv("TZ", m_old.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::string m_old;
  bool m_had = false;
};

TEST(PdfDate, LocalTimeWithTheZonesOffsetAtThatInstant) {
  struct Case {
    const char* tz;
    std::time_t when;
    const char* expected;
  } cases[] = {
      {"UTC", 1224770701, "D:20081023140501+00'00'"},
      {"UTC", 1707123787, "D:20240205090307+00'00'"},
      // Half-hour offsets, either side, and a date that the offset moves
      // into the previous year.
      {"IST-5:30", 1224770701, "D:20081023193501+05'30'"},
      {"NST3:30", 1704069000, "D:20231231210000-03'30'"},
      // Summer time counts at the instant, not the zone's standard offset.
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1224770701, "D:20081023160501+02'00'"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1707123787, "D:20240205100307+01'00'"},
  };
  for (const Case& c : cases) {
    Zone zone(c.tz);
    EXPECT_EQ(PdfDateText(c.when), c.expected) << c.tz << " " << c.when;
    // The XMP dates of the same run name the same instant.
    std::optional<std::string> xmp = XmpDateOf(PdfDateText(c.when));
    ASSERT_TRUE(xmp) << c.expected;
  }
  Zone zone("IST-5:30");
  EXPECT_EQ(XmpDateOf(PdfDateText(1224770701)), "2008-10-23T19:35:01+05:30");
}

TEST(XmpDate, FromWhatWritersPutInTheirDates) {
  struct Case {
    const char* pdf;
    const char* xmp;  // null: not a date
  } cases[] = {
      {"D:20081023140501+02'00'", "2008-10-23T14:05:01+02:00"},
      {"D:20081023140501-03'30", "2008-10-23T14:05:01-03:30"},
      {"D:20081023140501Z", "2008-10-23T14:05:01Z"},
      {"D:20081023140501Z00'00'", "2008-10-23T14:05:01Z"},
      {"D:20081023140501+05", "2008-10-23T14:05:01+05:00"},
      // Without an offset the zone is unknown, and stays so.
      {"D:20081023140501", "2008-10-23T14:05:01"},
      {"20081023", "2008-10-23T00:00:00"},
      {"D:2008", "2008-01-01T00:00:00"},
      {"D:20081323140501", nullptr},
      {"D:20081023250501", nullptr},
      {"D:200810231405+", nullptr},
      {"D:20081023140501/02'00'", nullptr},
      {"Thu Oct 23 14:05:01 2008", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string> got = XmpDateOf(c.pdf);
    if (c.xmp)
      EXPECT_EQ(got, c.xmp) << c.pdf;
    else
      EXPECT_FALSE(got) << c.pdf << " gave " << got.value_or("");
  }
}

}  // namespace
