#pragma once
// Base exception classes of the library. Every error of the system is an
// Exception (or derived) carrying a Windows-1252 message.
#include <cstdint>
#include <exception>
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
