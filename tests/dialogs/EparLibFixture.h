// A program folder with the selection tables and libraries of parameter type 7.
#pragma once

#include "dialogs/EparLibList.h"

#include "common/TempFolder.h"

#include <cstring>
#include <string>
#include <vector>

// A record of the condition `key` (12 characters) and cut number.
inline TEparLibRecord MakeEparLibRecord(const std::string &key, char cut, int eNo, std::vector<int> p = {},
                                        int16_t offset = 0) {
    TEparLibRecord r;
    std::memcpy(r.Key, key.data(), 12);
    r.CutNum = cut;
    r.ENo = int16_t(eNo);
    for (size_t i = 0; i < p.size() && i < 12; ++i)
        r.P[i] = int16_t(p[i]);
    r.Offset = offset;
    std::memset(r.Speed, ' ', sizeof r.Speed);
    return r;
}

inline std::string EncodeEparLibRecords(const std::vector<TEparLibRecord> &records) {
    std::string bytes;
    for (const TEparLibRecord &r : records)
        bytes += EncodeEparLibRecord(r);
    return bytes;
}

struct TEparLibFolder : TTempFolder {
    // Key of the stored choice with the inch tables below: material 0, thickness "0.394 inch" (10 mm),
    // wire 0, flushing 0, mode 1 (core), and the roughness code.
    static std::string Key(char roughness = '1') { return std::string("00000010001") + roughness; }

    TEparLibFolder() {
        Write("system/mattrv3.txt", "Cr12\r\nCu)G00X50\r\nAl\r\n");
        Write("system/RouContrv3.txt", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n1+1\r\n1+2\r\n");
        Write("system/WireType.txt", "0.18 Mo\nCu 0.25\n");
        Write("system/WaterType.txt", "Water\nOil\n");
        Write("system/ThicknessInch.txt", "0.197 inch\r\n0.394 inch\r\n0.787 inch\r\n");
    }
    void Library(const std::vector<TEparLibRecord> &records) {
        Write("system/PVM1Epar.JQ", EncodeEparLibRecords(records));
    }
    void User(const std::vector<TEparLibRecord> &records) {
        Write("system/User.JQ", EncodeEparLibRecords(records));
    }
    std::vector<TEparLibRecord> UserRecords() const {
        TEparLibList list;
        list.LoadFromFile(File("system/User.JQ"));
        std::vector<TEparLibRecord> out(size_t(list.Count()));
        for (int i = 0; i < list.Count(); ++i)
            list.Get(i, out[size_t(i)]);
        return out;
    }
};
