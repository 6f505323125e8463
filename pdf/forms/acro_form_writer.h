// The one /AcroForm of the output, written at close and entered in the
// catalog: /Fields, one /DR of the inputs' merged resources whose /Font
// also names the fonts the appearances use, the output's /DA, the inputs'
// /SigFlags and the further entries given.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

class FieldHolder;
class PdfDict;
class PdfOutput;
class PdfValue;

// The /DA of the output's form.
inline constexpr std::string_view kOutputAppearance = "(/Helv 0 Tf 0 g)";

// fields are the top-level fields; fontNames is resource name -> font
// reference; extra a dictionary whose /DR is merged into the one written.
// sigFlags is left out when negative.
void WriteAcroForm(PdfOutput& output, const std::vector<std::unique_ptr<FieldHolder>>& fields,
                   const PdfDict& fontNames, const PdfValue& extra, int sigFlags,
                   bool writeAppearance);
