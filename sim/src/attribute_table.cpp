/*
 * Maps an attribute's id to the object it belongs to, its value type, whether it can be set and
 * the property name for error texts. The table sits in an unnamed namespace, so other sources
 * reach its rows through find_attribute, which hands out a pointer to the matching row. The rows
 * are constant and live as long as the program, so a lookup changes no state, needs no lock, and
 * its result can be kept. An id without a row is thereby one the simulator does not model.
 */
#include "attributes.h"

namespace daqmxsim {
namespace {

using T = AttributeType;
using O = AttributeObject;

// Each row fills Attribute's fields in their declared order: id, object, type, settable, property.
// The type decides more than the value's storage: for String, Int32Array and Float64Array
// takes_size is true, so a get needs the buffer's size. The row of DAQmx_AO_Max, for example,
// makes it a channel's float64 that can be set, and property_line turns its last field into
// "Property: AO.Max". A new attribute needs its row here before find_attribute can return it.
constexpr Attribute kAttributes[] = {
    {DAQmx_Sys_NIDAQMajorVersion, O::System, T::UInt32, false, "Sys.NIDAQMajorVersion"},
    {DAQmx_Sys_NIDAQMinorVersion, O::System, T::UInt32, false, "Sys.NIDAQMinorVersion"},
    {DAQmx_Sys_NIDAQUpdateVersion, O::System, T::UInt32, false, "Sys.NIDAQUpdateVersion"},
    {DAQmx_Sys_DevNames, O::System, T::String, false, "Sys.DevNames"},
    {DAQmx_Sys_Tasks, O::System, T::String, false, "Sys.Tasks"},
    {DAQmx_Dev_ProductType, O::Device, T::String, false, "Dev.ProductType"},
    {DAQmx_Dev_AO_PhysicalChans, O::Device, T::String, false, "Dev.AO.PhysicalChans"},
    {DAQmx_Dev_AI_PhysicalChans, O::Device, T::String, false, "Dev.AI.PhysicalChans"},
    {DAQmx_Dev_IsSimulated, O::Device, T::Bool32, false, "Dev.IsSimulated"},
    {DAQmx_Dev_ProductCategory, O::Device, T::Int32, false, "Dev.ProductCategory"},
    {DAQmx_Dev_SerialNum, O::Device, T::UInt32, false, "Dev.SerialNum"},
    {DAQmx_Dev_ProductNum, O::Device, T::UInt32, false, "Dev.ProductNum"},
    {DAQmx_Dev_AO_MaxRate, O::Device, T::Float64, false, "Dev.AO.MaxRate"},
    {DAQmx_Dev_AO_MinRate, O::Device, T::Float64, false, "Dev.AO.MinRate"},
    {DAQmx_Dev_AO_VoltageRngs, O::Device, T::Float64Array, false, "Dev.AO.VoltageRngs"},
    {DAQmx_Dev_AO_SampClkSupported, O::Device, T::Bool32, false, "Dev.AO.SampClkSupported"},
    {DAQmx_Dev_AO_SupportedOutputTypes, O::Device, T::Int32Array, false, "Dev.AO.SupportedOutputTypes"},
    {DAQmx_Dev_AO_SampModes, O::Device, T::Int32Array, false, "Dev.AO.SampModes"},
    {DAQmx_Dev_CompactDAQ_ChassisDevName, O::Device, T::String, false, "Dev.CompactDAQ.ChassisDevName"},
    {DAQmx_Dev_CompactDAQ_SlotNum, O::Device, T::UInt32, false, "Dev.CompactDAQ.SlotNum"},
    {DAQmx_Dev_Chassis_ModuleDevNames, O::Device, T::String, false, "Dev.Chassis.ModuleDevNames"},
    {DAQmx_Dev_Terminals, O::Device, T::String, false, "Dev.Terminals"},
    {DAQmx_PhysicalChan_AO_SupportedOutputTypes, O::PhysicalChannel, T::Int32Array, false,
     "PhysicalChan.AO.SupportedOutputTypes"},
    {DAQmx_Task_Name, O::Task, T::String, false, "Task.Name"},
    {DAQmx_Task_Channels, O::Task, T::String, false, "Task.Channels"},
    {DAQmx_Task_NumChans, O::Task, T::UInt32, false, "Task.NumChans"},
    {DAQmx_ChanType, O::Channel, T::Int32, false, "ChanType"},
    {DAQmx_AO_Max, O::Channel, T::Float64, true, "AO.Max"},
    {DAQmx_AO_Min, O::Channel, T::Float64, true, "AO.Min"},
    {DAQmx_AO_Resolution, O::Channel, T::Float64, false, "AO.Resolution"},
    {DAQmx_AO_ResolutionUnits, O::Channel, T::Int32, false, "AO.ResolutionUnits"},
    {DAQmx_AO_DAC_Rng_High, O::Channel, T::Float64, true, "AO.DAC.Rng.High"},
    {DAQmx_AO_DAC_Rng_Low, O::Channel, T::Float64, true, "AO.DAC.Rng.Low"},
    {DAQmx_AO_OutputType, O::Channel, T::Int32, false, "AO.OutputType"},
    {DAQmx_AO_TermCfg, O::Channel, T::Int32, false, "AO.TermCfg"},
    {DAQmx_AO_VoltageUnits, O::Channel, T::Int32, false, "AO.VoltageUnits"},
    {DAQmx_AO_DAC_Ref_Src, O::Channel, T::Int32, false, "AO.DAC.Ref.Src"},
    {DAQmx_AO_DAC_Ref_Val, O::Channel, T::Float64, false, "AO.DAC.Ref.Val"},
    {DAQmx_PhysicalChanName, O::Channel, T::String, false, "PhysicalChanName"},
    {DAQmx_ChanDescr, O::Channel, T::String, true, "ChanDescr"},
    // Known, and refused: these modules keep no idle behaviour to choose.
    {DAQmx_AO_IdleOutputBehavior, O::Channel, T::Int32, true, "AO.IdleOutputBehavior"},
    {DAQmx_SampClk_Rate, O::Timing, T::Float64, true, "SampClk.Rate"},
    {DAQmx_SampQuant_SampMode, O::Timing, T::Int32, true, "SampQuant.SampMode"},
    {DAQmx_SampQuant_SampPerChan, O::Timing, T::UInt64, true, "SampQuant.SampPerChan"},
    {DAQmx_SampTimingType, O::Timing, T::Int32, false, "SampTimingType"},
    {DAQmx_SampClk_Src, O::Timing, T::String, true, "SampClk.Src"},
    {DAQmx_SampClk_ActiveEdge, O::Timing, T::Int32, true, "SampClk.ActiveEdge"},
    {DAQmx_SampClk_MaxRate, O::Timing, T::Float64, false, "SampClk.MaxRate"},
    {DAQmx_StartTrig_Type, O::Trigger, T::Int32, true, "StartTrig.Type"},
    {DAQmx_DigEdge_StartTrig_Src, O::Trigger, T::String, true, "DigEdge.StartTrig.Src"},
    {DAQmx_DigEdge_StartTrig_Edge, O::Trigger, T::Int32, true, "DigEdge.StartTrig.Edge"},
    {DAQmx_Write_RegenMode, O::Write, T::Int32, true, "Write.RegenMode"},
    {DAQmx_Write_NumChans, O::Write, T::UInt32, false, "Write.NumChans"},
    {DAQmx_Write_SpaceAvail, O::Write, T::UInt32, false, "Write.SpaceAvail"},
    {DAQmx_Write_TotalSampPerChanGenerated, O::Write, T::UInt64, false, "Write.TotalSampPerChanGenerated"},
    {DAQmx_Write_CurrWritePos, O::Write, T::UInt64, false, "Write.CurrWritePos"},
    {DAQmx_Buf_Output_BufSize, O::Buffer, T::UInt32, true, "Buf.Output.BufSize"},
};

}  // namespace

// Searches the rows from first to last and stops at the first match, so ids must be unique: a
// second row with the same id would never be found. The pointer refers to the table itself and is
// not the caller's to free.
const Attribute *find_attribute(std::int32_t id)
{
    // The loop variable is a reference so that the address returned is the table row's; a copy
    // would be gone once the function returns.
    for (const Attribute &attribute : kAttributes)
        if (attribute.id == id)
            return &attribute;
    // Reached when no row has the id, so a caller must test for nullptr before it reads the object
    // or type.
    return nullptr;
}

}  // namespace daqmxsim
