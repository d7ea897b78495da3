// The state fields of a Player, for a test to set up what the program's
// operations would reach only by a long way round: a counter in the middle of
// a line, bounds that no operation clears, the paths a track change writes.
#pragma once

#include "core/player/Player.h"

namespace vorlan::test {

struct StateFieldsAccess {
    static StateFields& Of(Player& player) { return player.stage_.state; }
};

inline StateFields& EditFields(Player& player) {
    return StateFieldsAccess::Of(player);
}

}  // namespace vorlan::test
