// The operating system behind the library: files by wide path, environment,
// time, text conversion, randomness and the network adapter address.
#pragma once

#include "Templates/Containers.h"

#include <cstdio>

namespace Velmora {
namespace Platform {

// Broken-down time with milliseconds (month 0..11, year since 1900).
struct Time {
    int milliseconds;
    int seconds;
    int minutes;
    int hours;
    int dayOfMonth;
    int month;
    int year;
    int isDaylightSaving;
    int dayOfYear;
};

// Files. Paths and modes are 16-bit wide text.
FILE* fopen(const unsigned short* path, const unsigned short* mode);
long long getFileSize(FILE* stream);
long long getFileSize(int descriptor);
bool fileSeek(FILE* stream, long long position);
bool fileSeek(int descriptor, long long position);
int open(const unsigned short* path, bool byteMode, bool readOnly);
void close(int descriptor);
unsigned int read(int descriptor, void* buffer, unsigned int count);
bool unlink(const unsigned short* path);
// Throws Exceptions::IOError with the system's message when the copy fails.
void copyFile(const unsigned short* source, const unsigned short* destination);

// Environment and names.
bool getenv(const unsigned short* name, Templates::wstring& value);
int setenv(const unsigned short* name, const unsigned short* value);
bool tempDir(Templates::wstring& directory);
Templates::wstring tempDir();
Templates::wstring platformName();
Templates::wstring realPlatformName();
Templates::wstring lastErrorMessage();

// Time.
Time localtime();
Time utctime();
int getTimezone();
void tzset();

// Text: UTF-8 <-> UTF-16 in a UTF-8 locale, byte n <-> unit n otherwise.
Templates::wstring stringToWstring(const char* text);
Templates::string wstringToString(const unsigned short* text);

// Randomness.
void srand();
unsigned char rand();

// Network.
Templates::vector<unsigned char> firstMACAddress();

namespace Network {
// The cached 6-byte address of the first adapter, or null when there is none.
const unsigned char* macAddress();

// Test seam: replaces the system query behind the cache and clears the cache.
// Pass null to restore the system query.
using MACAddressProvider = Templates::vector<unsigned char> (*)();
void setMACAddressProvider(MACAddressProvider provider);
} // namespace Network

} // namespace Platform
} // namespace Velmora
