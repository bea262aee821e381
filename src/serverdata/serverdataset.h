#pragma once

#include "serverdata/serverconnection.h"
#include "serverdata/fieldvalue.h"

#include <QString>
#include <functional>

namespace farbidder::serverdata {

// A read-only dataset on the data server: a named query or stored procedure with input
// parameters, opened asynchronously. The server knows the dataset by name only; what it runs
// for that name is its own business. The connection must outlive the dataset.
class TAstaDataSet {
public:
    TAstaDataSet(TAstaClientConnection& connection, QString name);
    ~TAstaDataSet();
    TAstaDataSet(const TAstaDataSet&) = delete;
    TAstaDataSet& operator=(const TAstaDataSet&) = delete;

    const QString& Name() const { return name_; }

    // Sets an input parameter by name (any case) to a text value; kept for every later open.
    void SetParam(const QString& name, const QString& text);

    // Sends the request; the dataset becomes active when the result arrives. When the request
    // cannot be sent the dataset stays inactive with LastError set.
    void Open();
    void Close();
    // Gives up an open that is still waiting: the dataset becomes inactive with this reason and
    // a late answer is dropped.
    void Abandon(const QString& reason);

    // How many opens have been sent: a wait sees by it that a later open overtook its own.
    quint64 OpenCount() const { return openCount_; }

    bool Active() const { return state_ == State::Active; }
    bool Opening() const { return state_ == State::Opening; }
    // Why the last open failed; empty after a successful one.
    const QString& LastError() const { return lastError_; }

    bool Eof() const { return !Active() || row_ >= result_.Rows.size(); }
    void Next();
    // The field of the current row, its name matched in any case. Raises EAstaError when the
    // dataset is not active, has no current row or has no such field.
    const TFieldValue& FieldByName(const QString& name) const;

    // Raised when the dataset opens, fails to open or closes.
    std::function<void()> OnStateChange;

private:
    enum class State { Inactive, Opening, Active };

    void Settle(State state, const QString& error);

    TAstaClientConnection& connection_;
    QString name_;
    QList<TParam> params_;
    State state_ = State::Inactive;
    quint32 requestId_ = 0;
    quint64 openCount_ = 0;
    TDatasetResult result_;
    qsizetype row_ = 0;
    QString lastError_;
};

} // namespace farbidder::serverdata
