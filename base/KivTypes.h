#pragma once
// Base exception classes of the library. Every error of the system is an
// Exception (or derived) carrying a Windows-1252 message.
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
};

// The base library's own error: a message and nothing else.
class EKivException : public Exception { public: using Exception::Exception; };
// Conversion errors (StrToInt, StrToDate, EncodeDate...).
class EConvertError : public Exception { public: using Exception::Exception; };
// File and stream errors (open, read, write).
class EInOutError : public Exception { public: using Exception::Exception; };
class EFOpenError : public EInOutError { public: using EInOutError::EInOutError; };
class EFCreateError : public EInOutError { public: using EInOutError::EInOutError; };
// String list errors (index out of range, duplicates not allowed).
class EStringListError : public Exception { public: using Exception::Exception; };
// An object taken as a class it is not of.
class EInvalidCast : public Exception { public: using Exception::Exception; };
// A failed system call, with its error number (0 when none is known).
class EOSError : public Exception {
public:
    explicit EOSError(std::string message, int errorCode = 0)
        : Exception(std::move(message)), ErrorCode(errorCode) {}
    int ErrorCode;
};
// Raises EOSError for the error number: "Erro do sistema. Código: N." and the
// system's text on the next line; for 0, that a system call failed.
[[noreturn]] void RaiseLastOSError(int errorCode);

// Fixed-point currency amount with four decimals: the value times 10000.
using Currency = int64_t;

// Enumerations of the visual control set's published properties.
enum TKivEditKind { ekEdit, ekList, ekLookup };
enum TKivListDataType { stString, stInteger };
enum TKivDateDisplayFormat { dfDDMMAAAA, dfMMAAAA, dfDDMM };
enum TKivDateStorageFormat { sfAAAAMMDD, sfAAAAMM, sfMMDD };
enum TKivOwnerCommand { ocDoControl, ocVerticalArrow, ocInsertOnly, ocInverseBehave };
enum TKivIconColor { bcRed, bcYellow, bcBlue, bcBlack, bcGreen, bcCustom };

// A set of TKivOwnerCommand in one byte.
class TKivOwnerCommands {
public:
    constexpr TKivOwnerCommands() = default;
    constexpr TKivOwnerCommands(std::initializer_list<TKivOwnerCommand> members) {
        for (auto m : members) bits_ = static_cast<uint8_t>(bits_ | (1u << m));
    }
    constexpr bool Contains(TKivOwnerCommand m) const { return (bits_ >> m) & 1u; }
    constexpr void Include(TKivOwnerCommand m) { bits_ = static_cast<uint8_t>(bits_ | (1u << m)); }
    constexpr void Exclude(TKivOwnerCommand m) { bits_ = static_cast<uint8_t>(bits_ & ~(1u << m)); }
    constexpr uint8_t Bits() const { return bits_; }
    constexpr bool operator==(const TKivOwnerCommands& o) const { return bits_ == o.bits_; }
    constexpr bool operator!=(const TKivOwnerCommands& o) const { return bits_ != o.bits_; }

private:
    uint8_t bits_ = 0;
};
