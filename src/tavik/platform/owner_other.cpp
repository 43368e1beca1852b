// Systems whose socket owners this library cannot read: every peer is refused.

#include "tavik/peer_owner.h"

namespace tavik
{

PeerOwner peer_owner(int) { return PeerOwner::Unknown; }

ListenerOwner listener_owner(int) { return ListenerOwner::Nobody; }

} // namespace tavik
