#include "attributes.h"

namespace daqmxsim {
namespace {

using T = AttributeType;
using O = AttributeObject;

constexpr Attribute kAttributes[] = {
    {DAQmx_Sys_NIDAQMajorVersion, O::System, T::UInt32, false, "Sys.NIDAQMajorVersion"},
    {DAQmx_Sys_NIDAQMinorVersion, O::System, T::UInt32, false, "Sys.NIDAQMinorVersion"},
    {DAQmx_Sys_NIDAQUpdateVersion, O::System, T::UInt32, false, "Sys.NIDAQUpdateVersion"},
    {DAQmx_Sys_DevNames, O::System, T::String, false, "Sys.DevNames"},
    {DAQmx_Dev_ProductType, O::Device, T::String, false, "Dev.ProductType"},
    {DAQmx_Dev_AO_PhysicalChans, O::Device, T::String, false, "Dev.AO.PhysicalChans"},
    {DAQmx_Dev_AI_PhysicalChans, O::Device, T::String, false, "Dev.AI.PhysicalChans"},
    {DAQmx_Dev_IsSimulated, O::Device, T::Bool32, false, "Dev.IsSimulated"},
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
    {DAQmx_SampClk_Rate, O::Timing, T::Float64, true, "SampClk.Rate"},
    {DAQmx_SampQuant_SampMode, O::Timing, T::Int32, true, "SampQuant.SampMode"},
    {DAQmx_SampQuant_SampPerChan, O::Timing, T::UInt64, true, "SampQuant.SampPerChan"},
    {DAQmx_SampTimingType, O::Timing, T::Int32, false, "SampTimingType"},
    {DAQmx_SampClk_Src, O::Timing, T::String, true, "SampClk.Src"},
    {DAQmx_SampClk_ActiveEdge, O::Timing, T::Int32, true, "SampClk.ActiveEdge"},
    {DAQmx_SampClk_MaxRate, O::Timing, T::Float64, false, "SampClk.MaxRate"},
    {DAQmx_Write_RegenMode, O::Write, T::Int32, true, "Write.RegenMode"},
    {DAQmx_Write_NumChans, O::Write, T::UInt32, false, "Write.NumChans"},
    {DAQmx_Write_SpaceAvail, O::Write, T::UInt32, false, "Write.SpaceAvail"},
    {DAQmx_Write_TotalSampPerChanGenerated, O::Write, T::UInt64, false, "Write.TotalSampPerChanGenerated"},
    {DAQmx_Write_CurrWritePos, O::Write, T::UInt64, false, "Write.CurrWritePos"},
    {DAQmx_Buf_Output_BufSize, O::Buffer, T::UInt32, true, "Buf.Output.BufSize"},
};

}  // namespace

const Attribute *find_attribute(std::int32_t id)
{
    for (const Attribute &attribute : kAttributes)
        if (attribute.id == id)
            return &attribute;
    return nullptr;
}

}  // namespace daqmxsim
