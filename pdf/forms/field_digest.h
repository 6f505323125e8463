// What a field holds, as a digest: its type, flags, value, default value,
// options, selection and, for each widget, its state and the states its
// normal appearance offers, then the same of each kid in order. Two fields
// of one name whose digests agree join without losing anything; the
// digest, truncated SHA-256 of 128 bits, stands in for the values so that
// they need not be kept for the comparison.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class PDFInput;
class PdfValue;
class Sha2;

class FieldDigest {
 public:
  using Value = std::array<unsigned char, 16>;

  FieldDigest();
  ~FieldDigest();
  FieldDigest(const FieldDigest&) = delete;
  FieldDigest& operator=(const FieldDigest&) = delete;

  // Notes a field without kids, given its dictionary as source has it;
  // `number` is its object number there. What it holds is kept until
  // Clear, so that a walk from the top of its tree need not read it again.
  void Terminal(PDFInput& source, int number, const PdfValue& dict);
  // The digest of the field `number` of source (its dictionary given) and
  // everything below it. Kids that share their partial name with a
  // sibling are noted in `duplicates` with their own digest, by source
  // number, so that the merge at close can tell them apart.
  Value Of(PDFInput& source, int number, const PdfValue& dict,
           std::unordered_map<int, Value>* duplicates);
  // Forgets what it kept of the input.
  void Clear() { m_terminals.clear(); }

  struct Known {
    std::string text;  // what it holds, as the digest reads it
    std::string name;  // /T as written
  };

 private:
  std::unordered_map<int, Known> m_terminals;
  std::unique_ptr<Sha2> m_sha;
  // The text of a walk.
  std::string m_buffer;
};
