/*
 * Cuts a swipe's text into tracks and picks the card number from them, keeping no state.
 * parseSwipe cleans the text once and searches it separately for each track. cardNumber commits to
 * the first track that is not empty: when that one lacks its marks, the others are not tried.
 */
#include "swipe_tracks.h"

#include "text_getter.h"

namespace quorl::plugin {
namespace {

// The loop drops only whole CR LF pairs; a lone CR or LF passes through it.
std::string withoutLineBreaksAndBlanks(const std::string& text) {
  std::string pairsRemoved;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\r\n") == 0)
      ++i;
    else
      pairsRemoved += text[i];
  }
  return removeBlanks(pairsRemoved);
}

std::string between(const std::string& text, char start, char end) {
  const size_t from = text.find(start);
  if (from == std::string::npos)
    return {};
  const size_t to = text.find(end, from + 1);
  if (to == std::string::npos)
    return {};
  // For ";123=45?" from is 0 and to is 7, which gives the six characters "123=45".
  return text.substr(from + 1, to - from - 1);
}

std::optional<std::string> after99Until(const std::string& track, char end) {
  const size_t nines = track.find("99");
  if (nines == std::string::npos)
    return std::nullopt;
  const size_t from = nines + 2;
  const size_t to = track.find(end, from);
  if (to == std::string::npos)
    return std::nullopt;
  // "991234=5" with '=' gives from 2 and to 6, so "1234".
  return track.substr(from, to - from);
}

}  // namespace

SwipeTracks parseSwipe(const std::string& text) {
  const std::string clean = withoutLineBreaksAndBlanks(text);
  SwipeTracks tracks;
  tracks.track[0] = between(clean, '%', '?');
  tracks.track[1] = between(clean, ';', '?');
  tracks.track[2] = between(clean, '+', '?');
  return tracks;
}

std::optional<std::string> cardNumber(const SwipeTracks& tracks) {
  if (!tracks.track[1].empty()) {
    const size_t equals = tracks.track[1].find('=');
    if (equals == std::string::npos)
      return std::nullopt;
    return tracks.track[1].substr(0, equals);
  }
  if (!tracks.track[0].empty())
    return after99Until(tracks.track[0], '^');
  return after99Until(tracks.track[2], '=');
}

}  // namespace quorl::plugin
