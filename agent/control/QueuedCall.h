#pragma once
// A call handed from any thread to the thread of a Qt object: fn runs there,
// from its event loop, after every call handed to it before
// (QMetaObject::invokeMethod with Qt::QueuedConnection). Nothing runs when
// the object goes first.
#include <functional>

class QObject;

void PostQueued(QObject* context, std::function<void()> fn);
