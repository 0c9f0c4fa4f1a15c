// The three tracks of a swiped stripe and the card number cut from them.
#pragma once

#include <optional>
#include <string>

namespace quorl::plugin {

struct SwipeTracks {
  std::string track[3];

  bool empty() const { return track[0].empty() && track[1].empty() && track[2].empty(); }
};

// Cuts the tracks out of the reader's text (its first character already
// dropped): line breaks and blanks go, then each track is what lies between
// its start sentinel ('%', ';', '+') and the first '?' after it; a track
// without both sentinels is empty.
SwipeTracks parseSwipe(const std::string& text);

// Track 1 up to its '='; else track 0 between "99" and '^'; else track 2
// between "99" and '='. Nothing when the track the rule picks does not hold
// the marks.
std::optional<std::string> cardNumber(const SwipeTracks& tracks);

}  // namespace quorl::plugin
