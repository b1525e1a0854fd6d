#pragma once
// Another program on the same machine talking to a local (Unix) socket.
#include <string>

// Connects to the socket, writes bytes and closes, as a program sending the
// agent a message would; false when it cannot connect or write.
bool SendToSocket(const std::string& path, const std::string& bytes);
