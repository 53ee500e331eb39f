// Who runs the process at the far end of a TCP connection, as far as this
// machine can tell. A local process of another user could take the
// debugger's port before the development environment does, and the peer
// may read and write the program's memory: a connection whose far end is
// known to belong to another user is refused.
//
// The platform's connection table names the owning process of each local
// connection; that process's token names its user. Where the table names no
// owner (a remote host, a platform without the table, or one that leaves
// the owner out, as Wine does for a listener's connections) the answer is
// unknown, and an unknown owner is let in: only a positive "another user"
// refuses.
#pragma once

#include <cstdint>

enum class PeerOwner : uint8_t { unknown, sameUser, otherUser };

// The answer for the connected socket `socket` (a SOCKET), by the installed
// lookup (the platform's, TcpPeerOwnerFromTable, unless a test replaced it).
PeerOwner TcpPeerOwner(uintptr_t socket) noexcept;

// The platform's answer: the far end's owning process from the connection
// table, then ProcessOwnerOf.
PeerOwner TcpPeerOwnerFromTable(uintptr_t socket) noexcept;

// The id of the process that owns the far end of `socket`, 0 when the table
// is missing, fails, has no row for it or names no owner.
uint32_t TcpFarEndProcess(uintptr_t socket) noexcept;

// sameUser when process `id` runs as this process's user; otherUser when it
// runs as another or when even the limited query of it is denied (every
// ordinary process of one's own user allows that query); unknown when `id`
// is 0 or the process cannot be looked at for another reason.
PeerOwner ProcessOwnerOf(uint32_t id) noexcept;

// Test seam: replaces the lookup behind TcpPeerOwner (null restores the
// platform's).
using PeerOwnerLookup = PeerOwner (*)(uintptr_t socket);
void TcpPeerOwnerLookupSet(PeerOwnerLookup lookup) noexcept;
