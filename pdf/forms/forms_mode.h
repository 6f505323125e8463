// How the forms of the inputs come together in the output.
#pragma once

enum class FormsMode {
  // Fields of one full name join when joining loses nothing (the same type,
  // value, options and states); a field that differs is renamed.
  Merge,
  // Every field of a later input whose full name is taken is renamed, so
  // that no two inputs share a field.
  Rename,
  // No field is kept: every widget a viewer shows is drawn into its page.
  Flatten,
};
