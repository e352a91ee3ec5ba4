// Varints, key lists and run values packed into blobs.
#include "history/packing.h"

namespace {

// Packs lists of key ids and run values into short byte strings and reads them back. Signed
// numbers are folded so that small ones of either sign stay small, then written as varints of 7
// bits a byte. The readers consume a view from its front and answer false for bytes that are cut
// short, overflow or are left over; their output vectors may then be partly filled, so the answer
// must be checked first.
uint64_t zig_zag(int64_t n)
{
    // n >> 63 is all ones for a negative number and 0 otherwise: 3 gives 6, -3 gives 5.
    return (uint64_t(n) << 1) ^ uint64_t(n >> 63);
}

int64_t zag_zig(uint64_t n)
{
    // The low bit is the sign: 5 gives 2 with all its bits flipped, -3.
    return int64_t(n >> 1) ^ -int64_t(n & 1);
}

}  // namespace

void ajoute_varint(std::string& octets, uint64_t nombre)
{
    while (nombre >= 0x80) {
        // The low 7 bits go first, the high bit saying that more follow: 300 gives AC 02.
        octets.push_back(char(uint8_t(nombre) | 0x80));
        nombre >>= 7;
    }
    octets.push_back(char(nombre));
}

bool lit_varint(std::string_view& octets, uint64_t* nombre)
{
    uint64_t lu = 0;
    for (unsigned decalage = 0; decalage < 64 && !octets.empty(); decalage += 7) {
        const uint8_t octet = uint8_t(octets.front());
        octets.remove_prefix(1);
        // The tenth byte has room for bit 63 alone; more would overflow.
        if (decalage == 63 && octet > 1)
            return false;
        lu |= uint64_t(octet & 0x7F) << decalage;
        if (!(octet & 0x80)) {
            *nombre = lu;
            return true;
        }
    }
    return false;
}

std::string empaquette_cles(const std::vector<uint64_t>& ids)
{
    std::string octets;
    octets.reserve(ids.size() + 8);
    uint64_t precedent = 0;
    for (const uint64_t id : ids) {
        // The difference wraps modulo 2^64 and the reader's sum wraps back, so ids need not be
        // sorted: 5, 7, 4 are stored as 5, 2, -3.
        ajoute_varint(octets, zig_zag(int64_t(id - precedent)));
        precedent = id;
    }
    return octets;
}

bool depaquette_cles(std::string_view octets, size_t nb, std::vector<uint64_t>& ids)
{
    ids.resize(nb);
    uint64_t precedent = 0;
    for (uint64_t& id : ids) {
        uint64_t difference;
        if (!lit_varint(octets, &difference))
            return false;
        id = precedent + uint64_t(zag_zig(difference));
        precedent = id;
    }
    return octets.empty();
}

std::string empaquette_valeurs(const std::vector<uint8_t>& presents, const std::vector<int64_t>& valeurs)
{
    // A map of one bit per run comes first, lowest bit first: 10 runs take 2 bytes. Absent runs
    // have no value after it.
    std::string octets((presents.size() + 7) / 8, '\0');
    for (size_t k = 0; k < presents.size(); ++k)
        if (presents[k])
            octets[k / 8] = char(uint8_t(octets[k / 8]) | (1u << (k % 8)));
    for (size_t k = 0; k < presents.size(); ++k)
        if (presents[k])
            ajoute_varint(octets, zig_zag(valeurs[k]));
    return octets;
}

bool depaquette_valeurs(std::string_view octets, size_t nb, std::vector<uint8_t>& presents,
                        std::vector<int64_t>& valeurs)
{
    const size_t taille_carte = (nb + 7) / 8;
    if (octets.size() < taille_carte)
        return false;
    const std::string_view carte = octets.substr(0, taille_carte);
    octets.remove_prefix(taille_carte);
    // An absent run reads as 0 in both vectors, so presents alone tells it from a value of 0.
    presents.assign(nb, 0);
    valeurs.assign(nb, 0);
    for (size_t k = 0; k < nb; ++k) {
        if (!((uint8_t(carte[k / 8]) >> (k % 8)) & 1))
            continue;
        uint64_t valeur;
        if (!lit_varint(octets, &valeur))
            return false;
        presents[k] = 1;
        valeurs[k] = zag_zig(valeur);
    }
    // Bits past nb are 0 in a blob this program wrote.
    return octets.empty() && (nb % 8 == 0 || !(uint8_t(carte.back()) >> (nb % 8)));
}
