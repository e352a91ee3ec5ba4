// The packed lists of the store: a campaign's key list and each run's
// values, one blob each. Numbers are varints (7 bits a byte, the low ones
// first, the high bit set on every byte but the last); signed ones are
// zig-zagged first, so that small magnitudes take one byte whatever their
// sign.
#ifndef ZIROZEV_HISTORY_PACKING_H
#define ZIROZEV_HISTORY_PACKING_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

void ajoute_varint(std::string& octets, uint64_t nombre);
// Reads one varint from the front of octets; false when they end before it
// does or it overflows 64 bits.
bool lit_varint(std::string_view& octets, uint64_t* nombre);

// Key ids as the differences from the previous one (from 0), zig-zagged:
// ids given in first-seen order take about a byte each.
std::string empaquette_cles(const std::vector<uint64_t>& ids);
// False when the blob does not hold exactly nb ids.
bool depaquette_cles(std::string_view octets, size_t nb, std::vector<uint64_t>& ids);

// A run's values over a key list of presents.size() keys: a bitmap of the
// keys that have one (bit k % 8 of byte k / 8), then the values present in
// order, zig-zagged.
std::string empaquette_valeurs(const std::vector<uint8_t>& presents, const std::vector<int64_t>& valeurs);
// False when the blob is not that of nb keys.
bool depaquette_valeurs(std::string_view octets, size_t nb, std::vector<uint8_t>& presents,
                        std::vector<int64_t>& valeurs);

#endif
