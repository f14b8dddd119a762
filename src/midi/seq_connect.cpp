/*
 * Filters a list of sequencer ports down to the sources the input should join; it connects nothing
 * itself.
 */
#include "midi/seq_connect.h"

bool ShouldJoinSource(const SeqPortInfo& port, int ownClient) {
    if (port.client == ownClient || port.client == kSeqSystemClient) return false;
    // The loopback echoes whatever reaches it, our own output among it.
    if (port.clientName.starts_with("Midi Through")) return false;
    // Both bits are required, 0x01 | 0x20 = 0x21: a port with 0x01 alone can be read but not
    // subscribed to.
    const unsigned readable = kSeqCapRead | kSeqCapSubsRead;
    if ((port.capability & readable) != readable) return false;
    if (port.capability & kSeqCapNoExport) return false;
    return port.hardware;
}

std::vector<SeqAddress> SourcesToJoin(std::span<const SeqPortInfo> ports, int ownClient) {
    std::vector<SeqAddress> join;
    for (const SeqPortInfo& port : ports) {
        if (ShouldJoinSource(port, ownClient)) join.push_back({port.client, port.port});
    }
    return join;
}
