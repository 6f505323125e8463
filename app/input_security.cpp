#include "app/input_security.h"

#include "pdf/write/pdf_input.h"

bool AuthenticateInput(PDFInput& /*input*/) {
  return false;
}
