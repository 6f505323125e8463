#include "pdf/document/document_version.h"

#include "pdf/syntax/pdf_value.h"

int VersionTenths(std::string_view text) {
  if (text.size() < 3 || text[1] != '.') return 0;
  const char major = text[0];
  const char minor = text[2];
  if (major < '0' || major > '9' || minor < '0' || minor > '9') return 0;
  // "1.10" is no version any writer has made; reading it as 1.1 would be
  // a guess.
  if (text.size() > 3 && text[3] >= '0' && text[3] <= '9') return 0;
  const int version = (major - '0') * 10 + (minor - '0');
  // Only the versions there are: a header of "9.9" raises nothing.
  return (version >= 10 && version <= 17) || version == 20 ? version : 0;
}

int EffectiveVersion(std::string_view header, const PdfValue* catalogVersion) {
  int version = VersionTenths(header);
  if (catalogVersion && catalogVersion->kind == ValueKind::Atom &&
      catalogVersion->text.view().substr(0, 1) == "/") {
    std::string_view name = catalogVersion->text.view().substr(1);
    const int declared = VersionTenths(name);
    if (declared > version) version = declared;
  }
  return version;
}
